#pragma once
// art::TFileService: the job's histogram and tree file. Each module's objects go to a directory
// named after its label ("makelib/tree"); objects made outside any module go to the top
// directory. The file is written at the end of the job and closed when the service is destroyed
// (also after a failed job, as it stands). A write that fails (a full disk) fails the job with
// FileWriteError naming the file, after the event being processed or at the end of the job.
// Without a file name (key "fileName", or art -T) objects live in memory and no file is written.

#include "art/Framework/Services/Optional/TFileDirectory.h"
#include "art/Framework/Services/Registry/ServiceMacros.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class TFile;

namespace art {
  class TFileService : public TFileDirectory {
  public:
    /// Opens "fileName" for writing when given; throws art::Exception(FileOpenError) when it
    /// cannot be created.
    TFileService(fhicl::ParameterSet const&, ActivityRegistry&);
    ~TFileService();
    TFileService(TFileService const&) = delete;
    TFileService& operator=(TFileService const&) = delete;

    /// The open file; throws LogicError when the service has no file.
    TFile& file() const;
    bool hasFile() const { return fFile != nullptr; }
    std::string const& fileName() const { return fFileName; }

    /// The directory of the module now running (made on first use), or the top directory.
    TDirectory* moduleDirectory() const;

    /// Objects made here that are never written (canvases), deleted with the service.
    void keepUnwritten(std::unique_ptr<TObject> obj) const;

  private:
    void checkWrites(Event const&);
    void writeAtEndJob();
    [[noreturn]] void throwWriteError() const;

    std::string fFileName;
    bool fWritten = false;                    // written whole at the end of the job
    TFile* fFile = nullptr;                   // owned; closed and deleted in the destructor
    std::unique_ptr<TDirectory> fMemoryTop;   // the top directory when there is no file
    TDirectory* fTop = nullptr;
    mutable std::map<std::string, TDirectory*> fModuleDirs;
    mutable std::vector<std::unique_ptr<TObject>> fUnwritten;
  };
} // namespace art

DECLARE_ART_SERVICE(art::TFileService, LEGACY)

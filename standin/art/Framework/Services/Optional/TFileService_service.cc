#include "art/Framework/Services/Optional/TFileService.h"

#include "art/Framework/Core/detail/ModuleContext.h"
#include "art/Framework/Services/Registry/ActivityRegistry.h"
#include "canvas/Utilities/Exception.h"
#include "messagefacility/MessageLogger/MessageLogger.h"

#include "TFile.h"
#include "TROOT.h"

namespace art {
  namespace detail {
    TFileMaking::TFileMaking() : fScratch("TFileService_scratch", "objects being made"), fContext(&fScratch) {}
    TFileMaking::~TFileMaking() = default;
  } // namespace detail

  TFileService::TFileService(fhicl::ParameterSet const& ps, ActivityRegistry& reg)
    : TFileDirectory(this, nullptr), fFileName(ps.get<std::string>("fileName", ""))
  {
    if (fFileName.empty()) {
      fMemoryTop = std::make_unique<TDirectory>("TFileService", "TFileService objects (no file)");
      fTop = fMemoryTop.get();
      return;
    }
    {
      TDirectory::TContext keep; // the file must not become the current directory
      fFile = new TFile(fFileName.c_str(), "RECREATE");
    }
    if (fFile->IsZombie()) {
      delete fFile;
      fFile = nullptr;
      throw Exception(errors::FileOpenError) << "TFileService: cannot create the file \"" << fFileName << "\"\n";
    }
    fTop = fFile;
    reg.sPostProcessEvent.watch(this, &TFileService::checkWrites);
    reg.sPostEndJob.watch(this, &TFileService::writeAtEndJob);
  }

  TFileService::~TFileService()
  {
    if (!fFile)
      return;
    // Never throws: a service destroyed while an exception unwinds must not end the process.
    try {
      TDirectory::TContext keep;
      if (!fWritten)
        fFile->Write();
      fFile->Close();
      if (fFile->TestBit(TFile::kWriteError))
        mf::LogError("TFileService") << "the histogram file \"" << fFileName
                                     << "\" could not be written whole (see the error above); it is not complete";
    }
    catch (std::exception const& e) {
      mf::LogError("TFileService") << "closing the histogram file \"" << fFileName << "\": " << e.what();
    }
    delete fFile;
  }

  void
  TFileService::throwWriteError() const
  {
    throw Exception(errors::FileWriteError) << "TFileService: a write to the histogram file \"" << fFileName
                                            << "\" failed (see the error above); the file is not complete\n";
  }

  void
  TFileService::checkWrites(Event const&)
  {
    if (fFile && fFile->TestBit(TFile::kWriteError))
      throwWriteError();
  }

  void
  TFileService::writeAtEndJob()
  {
    if (!fFile)
      return;
    TDirectory::TContext keep;
    fWritten = true;
    try {
      fFile->Write();
    }
    catch (std::exception const& e) {
      throw Exception(errors::FileWriteError) << "TFileService: cannot write the histogram file \"" << fFileName
                                              << "\": " << e.what() << "; the file is not complete\n";
    }
    if (fFile->TestBit(TFile::kWriteError))
      throwWriteError();
  }

  TFile&
  TFileService::file() const
  {
    if (!fFile)
      throw Exception(errors::LogicError) << "TFileService has no file: set services.TFileService.fileName or use -T\n";
    return *fFile;
  }

  TDirectory*
  TFileService::moduleDirectory() const
  {
    ModuleDescription const* md = detail::currentModule();
    if (!md || md->moduleLabel().empty() || md->moduleLabel() == "source")
      return fTop;
    TDirectory*& dir = fModuleDirs[md->moduleLabel()];
    if (!dir) {
      TDirectory::TContext keep;
      dir = fTop->mkdir(md->moduleLabel().c_str(), "", kTRUE);
    }
    return dir;
  }

  void
  TFileService::keepUnwritten(std::unique_ptr<TObject> obj) const
  {
    if (fUnwritten.empty())
      mf::LogWarning("TFileService") << "canvas \"" << obj->GetName()
                                     << "\" is kept for the job and not written to the file";
    fUnwritten.push_back(std::move(obj));
  }

  void
  TFileDirectory::keepUnwritten(std::unique_ptr<TObject> obj) const
  {
    fService->keepUnwritten(std::move(obj));
  }

  TDirectory*
  TFileDirectory::directory() const
  {
    return fDir ? fDir : fService->moduleDirectory();
  }

  TFileDirectory
  TFileDirectory::mkdir(std::string const& name, std::string const& title) const
  {
    TDirectory::TContext keep;
    TDirectory* sub = directory()->mkdir(name.c_str(), title.c_str(), kTRUE);
    if (!sub)
      throw Exception(errors::LogicError) << "TFileDirectory::mkdir: cannot make directory \"" << name << "\"\n";
    return TFileDirectory(fService, sub);
  }
} // namespace art

namespace {
  art::detail::ServiceRegistrar const tfileServiceRegistrar{"art::TFileService", [] {
    return std::unique_ptr<art::detail::ServiceHelperBase>(
      std::make_unique<art::detail::ServiceHelper<art::TFileService>>());
  }};
}

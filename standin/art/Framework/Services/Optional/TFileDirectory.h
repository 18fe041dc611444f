#pragma once
// art::TFileDirectory: a directory of the TFileService's file, in which a module makes its
// histograms, trees and graphs. The service owns, writes and deletes every object made here;
// objects with the same name are all kept (written as successive cycles).

#include "TDirectory.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

class TVirtualPad;

namespace art {
  class TFileService;

  namespace detail {
    /// Objects are constructed inside a scratch directory, so that ROOT's "replace an object of
    /// the same name" rule never drops an earlier one, then moved into their directory.
    class TFileMaking {
    public:
      TFileMaking();
      ~TFileMaking();
      TFileMaking(TFileMaking const&) = delete;
      TFileMaking& operator=(TFileMaking const&) = delete;
      TDirectory* scratch() { return &fScratch; }

    private:
      TDirectory fScratch;
      TDirectory::TContext fContext;
    };

    template <class T>
    T*
    adopt(T* obj, TDirectory* scratch, TDirectory* target)
    {
      scratch->Remove(obj);
      if constexpr (requires { obj->SetDirectory(target); })
        obj->SetDirectory(target);
      else
        target->Append(obj);
      return obj;
    }
  } // namespace detail

  class TFileDirectory {
  public:
    /// Makes a T(args...) in this directory; the service owns it. The copy form make<T>(T const&)
    /// makes a copy.
    template <class T, class... A>
    T*
    make(A&&... args) const
    {
      // A canvas belongs to no directory: the service keeps it for the job and writes nothing.
      if constexpr (std::is_base_of_v<TVirtualPad, T>) {
        T* pad = new T(std::forward<A>(args)...);
        keepUnwritten(std::unique_ptr<TObject>(pad));
        return pad;
      }
      else {
        TDirectory* target = directory();
        detail::TFileMaking making;
        return detail::adopt(new T(std::forward<A>(args)...), making.scratch(), target);
      }
    }
    /// Makes a T(args...), names and titles it, and registers it in this directory.
    template <class T, class... A>
    T*
    makeAndRegister(char const* name, char const* title, A&&... args) const
    {
      TDirectory* target = directory();
      detail::TFileMaking making;
      T* obj = new T(std::forward<A>(args)...);
      obj->SetName(name);
      obj->SetTitle(title);
      return detail::adopt(obj, making.scratch(), target);
    }
    template <class T, class... A>
    T*
    makeAndRegister(std::string const& name, std::string const& title, A&&... args) const
    {
      return makeAndRegister<T>(name.c_str(), title.c_str(), std::forward<A>(args)...);
    }
    /// A subdirectory (made on first use).
    TFileDirectory mkdir(std::string const& name, std::string const& title = "") const;

    /// The ROOT directory objects go to.
    TDirectory* directory() const;

  private:
    /// Keeps an object that is not written (a canvas) until the service ends; warns once per job.
    void keepUnwritten(std::unique_ptr<TObject> obj) const;

  protected:
    TFileDirectory(TFileService const* service, TDirectory* dir) : fService(service), fDir(dir) {}

  private:
    TFileService const* fService; // resolves the current module's directory when fDir is null
    TDirectory* fDir;
  };
} // namespace art

#pragma once
// I/O codecs of the framework's persistent templates, for the ROOT I/O layer's class registry,
// and the product registration a generated dictionary performs:
//   art::io::registerWrapper<T>()        for each art::Wrapper<T> selected (T's own codec is
//                                       the dictionary's): the codec of "art::Wrapper<T>"
//                                       (present flag, then the object) and the product type
//   art::io::registerPtr<T>()            art::Ptr<T>, art::PtrVector<T>, vector<art::Ptr<T> >
//   art::io::registerAssns<L, R, D>()    art::Assns<L,R,D>
// Persistent forms: Ptr = ProductID value (UInt_t, 0 for null), key (ULong64_t); PtrVector and
// vector<Ptr> = count (Int_t) then Ptrs; Assns = count, then per pair the left and the right Ptr
// (then the datum with D's codec when D is not void). Each is framed by a version (1) and a
// byte count.

#include "canvas/Persistency/Common/Assns.h"
#include "canvas/Persistency/Common/ProductTypes.h"
#include "canvas/Persistency/Common/Ptr.h"
#include "canvas/Persistency/Common/PtrVector.h"
#include "canvas/Persistency/Common/Wrapper.h"
#include "canvas/Utilities/Exception.h"
#include "canvas/Utilities/TypeID.h"

#include "RootIO/Codec.h"
#include "TBufferFile.h"

#include <string>
#include <vector>

namespace art::io {
  namespace detail {
    template <class T>
    void
    writePtr(TBufferFile& b, Ptr<T> const& p)
    {
      b.Write<UInt_t>(p.isNull() ? 0u : p.id().value());
      b.Write<ULong64_t>(p.key());
    }
    template <class T>
    Ptr<T>
    readPtr(TBufferFile& b)
    {
      UInt_t const id = b.Read<UInt_t>();
      ULong64_t const key = b.Read<ULong64_t>();
      return id == 0 ? Ptr<T>() : Ptr<T>(ProductID(id), static_cast<std::size_t>(key), nullptr);
    }
    inline Int_t
    readCount(TBufferFile& b, std::size_t bytesPer)
    {
      Int_t const n = b.Read<Int_t>();
      if (n < 0 || static_cast<std::size_t>(n) > b.Remaining() / bytesPer)
        b.Fail("bad element count " + std::to_string(n));
      return n;
    }

    template <class C>
    void
    registerCodec(void (*write)(TBufferFile&, void const*), void (*read)(TBufferFile&, void*))
    {
      ROOT::IO::ClassCodec c;
      c.fName = ROOT::IO::NormalizeClassName(classTypeName<C>());
      c.fVersion = 1;
      c.fType = &typeid(C);
      c.fWrite = write;
      c.fRead = read;
      c.fNew = &ROOT::IO::NewOf<C>;
      c.fDelete = &ROOT::IO::DeleteOf<C>;
      ROOT::IO::RegisterCodec(c);
      ROOT::IO::AddCodecAlias(friendlyTypeName<C>(), c.fName);
    }

    template <class Seq, class T>
    void
    writePtrSeq(TBufferFile& b, void const* p)
    {
      auto const& v = *static_cast<Seq const*>(p);
      UInt_t const c = b.WriteVersion(1);
      b.Write<Int_t>(static_cast<Int_t>(v.size()));
      for (auto const& x : v)
        writePtr(b, x);
      b.SetByteCount(c);
    }
    template <class Seq, class T>
    void
    readPtrSeq(TBufferFile& b, void* p)
    {
      auto& v = *static_cast<Seq*>(p);
      UInt_t s, c;
      b.ReadVersion(&s, &c);
      v.clear();
      Int_t const n = readCount(b, 12);
      v.reserve(static_cast<std::size_t>(n));
      for (Int_t i = 0; i < n; ++i)
        v.push_back(readPtr<T>(b));
      b.CheckByteCount(s, c, "art::PtrVector");
    }
  } // namespace detail

  /// The codec of art::Wrapper<T>: version 1 and byte count, `present` (bool), then `obj` (T,
  /// with T's own codec, or the number itself for an arithmetic T; a default T when absent).
  /// T's codec must exist when the first wrapper is streamed.
  template <class T>
  void
  registerWrapper()
  {
    registerProduct<T>();
    detail::registerCodec<Wrapper<T>>(
      [](TBufferFile& b, void const* p) {
        auto const& w = *static_cast<Wrapper<T> const*>(p);
        UInt_t const start = b.WriteVersion(1);
        b.Write<Bool_t>(w.isPresent());
        static T const empty{};
        T const* obj = w.isPresent() ? w.product() : &empty;
        if constexpr (std::is_arithmetic_v<T>)
          b.Write<T>(*obj); // a plain number as a product (an int run product)
        else {
          static ROOT::IO::ClassCodec const* c = ROOT::IO::FindCodec(typeid(T));
          if (!c)
            b.Fail("no I/O dictionary for class " + classTypeName<T>());
          c->fWrite(b, obj);
        }
        b.SetByteCount(start);
      },
      [](TBufferFile& b, void* p) {
        auto& w = *static_cast<Wrapper<T>*>(p);
        UInt_t s, n;
        b.ReadVersion(&s, &n);
        bool const present = b.Read<Bool_t>();
        if constexpr (std::is_arithmetic_v<T>)
          w.mutableProduct() = b.Read<T>();
        else {
          static ROOT::IO::ClassCodec const* c = ROOT::IO::FindCodec(typeid(T));
          if (!c)
            b.Fail("no I/O dictionary for class " + classTypeName<T>());
          c->fRead(b, &w.mutableProduct());
        }
        if (!present)
          w.clearProduct();
        b.CheckByteCount(s, n, "art::Wrapper");
      });
  }

  template <class T>
  void
  registerPtr()
  {
    detail::registerCodec<Ptr<T>>(
      [](TBufferFile& b, void const* p) {
        UInt_t const c = b.WriteVersion(1);
        detail::writePtr(b, *static_cast<Ptr<T> const*>(p));
        b.SetByteCount(c);
      },
      [](TBufferFile& b, void* p) {
        UInt_t s, c;
        b.ReadVersion(&s, &c);
        *static_cast<Ptr<T>*>(p) = detail::readPtr<T>(b);
        b.CheckByteCount(s, c, "art::Ptr");
      });
    detail::registerCodec<PtrVector<T>>(&detail::writePtrSeq<PtrVector<T>, T>, &detail::readPtrSeq<PtrVector<T>, T>);
    detail::registerCodec<std::vector<Ptr<T>>>(&detail::writePtrSeq<std::vector<Ptr<T>>, T>,
                                               &detail::readPtrSeq<std::vector<Ptr<T>>, T>);
    registerWrapper<PtrVector<T>>();
    registerWrapper<std::vector<Ptr<T>>>();
  }

  template <class L, class R, class D = void>
  void
  registerAssns()
  {
    using A = Assns<L, R, D>;
    detail::registerCodec<A>(
      [](TBufferFile& b, void const* p) {
        auto const& a = *static_cast<A const*>(p);
        UInt_t const c = b.WriteVersion(1);
        b.Write<Int_t>(static_cast<Int_t>(a.size()));
        for (std::size_t i = 0; i < a.size(); ++i) {
          detail::writePtr(b, a[i].first);
          detail::writePtr(b, a[i].second);
          if constexpr (!std::is_void_v<D>)
            ROOT::IO::FindCodec(typeid(D))->fWrite(b, &a.data(i));
        }
        b.SetByteCount(c);
      },
      [](TBufferFile& b, void* p) {
        auto& a = *static_cast<A*>(p);
        UInt_t s, c;
        b.ReadVersion(&s, &c);
        A fresh;
        Int_t const n = detail::readCount(b, 24);
        for (Int_t i = 0; i < n; ++i) {
          auto const l = detail::readPtr<L>(b);
          auto const r = detail::readPtr<R>(b);
          if constexpr (std::is_void_v<D>)
            fresh.addSingle(l, r);
          else {
            D d{};
            ROOT::IO::FindCodec(typeid(D))->fRead(b, &d);
            fresh.addSingle(l, r, d);
          }
        }
        b.CheckByteCount(s, c, "art::Assns");
        a.swap(fresh);
      });
    registerWrapper<A>();
  }
} // namespace art::io

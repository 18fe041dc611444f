// Building blocks of the hand-written streamers of ROOT's built-in classes and of generated
// dictionaries: the TObject/TNamed parts, lists, version checks and codec definition.
#pragma once

#include <string>
#include <tuple>
#include <type_traits>

#include "RootIO/Codec.h"
#include "RootIO/StreamerInfo.h"
#include "TBufferFile.h"
#include "TObject.h"

class TAttFill;
class TAttLine;
class TAttMarker;
class TList;
class TNamed;

namespace ROOT {
namespace IO {

/// TObject base part (version, unique id, bits).
void WriteTObjectBase(TBufferFile& b, const TObject& obj);
void ReadTObjectBase(TBufferFile& b, TObject& obj);
/// TNamed base part, framed by its version and byte count.
void WriteTNamedBase(TBufferFile& b, const TNamed& obj);
void ReadTNamedBase(TBufferFile& b, TNamed& obj);
/// The attribute base parts (each framed by its version 2 and byte count).
void WriteTAttLine(TBufferFile& b, const TAttLine& a);
void ReadTAttLine(TBufferFile& b, TAttLine& a);
void WriteTAttFill(TBufferFile& b, const TAttFill& a);
void ReadTAttFill(TBufferFile& b, TAttFill& a);
void WriteTAttMarker(TBufferFile& b, const TAttMarker& a);
void ReadTAttMarker(TBufferFile& b, TAttMarker& a);
/// ROOT::TIOFeatures as TTree and TBranch embed it (version 0 + checksum, one byte of bits).
void WriteTIOFeatures(TBufferFile& b, UChar_t bits = 0);
UChar_t ReadTIOFeatures(TBufferFile& b);

/// A TList streamed in place (version 5, TObject part, name, objects with options).
void WriteTListBody(TBufferFile& b, const TList& list);
/// Reads a TList in place; the list owns the objects read.
void ReadTListBody(TBufferFile& b, TList& list);

/// Reads the version of class `cls` and fails (naming class and version) when it is outside
/// [minVersion, maxVersion]. Returns the version; `start`/`bcnt` for CheckByteCount.
Version_t ReadClassVersion(TBufferFile& b, const char* cls, Version_t minVersion, Version_t maxVersion, UInt_t& start,
                           UInt_t& bcnt);

/// The TNamed, TAttLine, TAttFill and TAttMarker base parts, in that order, with which TH1,
/// TGraph and TTree begin.
template <class T>
void WriteNamedAttBases(TBufferFile& b, const T& obj) {
  WriteTNamedBase(b, obj);
  WriteTAttLine(b, obj);
  WriteTAttFill(b, obj);
  WriteTAttMarker(b, obj);
}
template <class T>
void ReadNamedAttBases(TBufferFile& b, T& obj) {
  ReadTNamedBase(b, obj);
  ReadTAttLine(b, obj);
  ReadTAttFill(b, obj);
  ReadTAttMarker(b, obj);
}

/// Writes the arithmetic members of `obj` that `members` points to, in that order, each as its
/// own type. A streamer keeps one such list for WriteMembers and ReadMembers, so that the two
/// directions cannot disagree on the layout.
template <class T, class... M>
void WriteMembers(TBufferFile& b, const std::type_identity_t<T>& obj, const std::tuple<M T::*...>& members) {
  std::apply([&](auto... m) { (b.Write<std::remove_cvref_t<decltype(obj.*m)>>(obj.*m), ...); }, members);
}
/// Reads the members that WriteMembers wrote.
template <class T, class... M>
void ReadMembers(TBufferFile& b, std::type_identity_t<T>& obj, const std::tuple<M T::*...>& members) {
  std::apply([&](auto... m) { ((obj.*m = b.Read<std::remove_cvref_t<decltype(obj.*m)>>()), ...); }, members);
}

/// A record that is only a member list: `version`, the members (see WriteMembers), the byte count.
template <class T, class... M>
void WriteMemberRecord(TBufferFile& b, Version_t version, const std::type_identity_t<T>& obj,
                       const std::tuple<M T::*...>& members) {
  UInt_t c = b.WriteVersion(version);
  WriteMembers(b, obj, members);
  b.SetByteCount(c);
}
/// Reads a member-list record of class `cls` written in a version from minVersion to maxVersion.
template <class T, class... M>
void ReadMemberRecord(TBufferFile& b, const char* cls, Version_t minVersion, Version_t maxVersion,
                      std::type_identity_t<T>& obj, const std::tuple<M T::*...>& members) {
  UInt_t s, c;
  ReadClassVersion(b, cls, minVersion, maxVersion, s, c);
  ReadMembers(b, obj, members);
  b.CheckByteCount(s, c, cls);
}

/// A codec for type T with the given stream functions (T default-constructible).
template <class T>
ClassCodec MakeCodec(const char* name, Version_t version, void (*write)(TBufferFile&, const void*),
                     void (*read)(TBufferFile&, void*)) {
  ClassCodec c;
  c.fName = name;
  c.fVersion = version;
  c.fType = &typeid(T);
  c.fWrite = write;
  c.fRead = read;
  c.fNew = &NewOf<T>;
  c.fDelete = &DeleteOf<T>;
  if constexpr (std::is_base_of_v<TObject, T>) {
    c.fAsTObject = [](void* p) -> TObject* { return static_cast<T*>(p); };
  }
  if (const StreamerInfo* info = FindRegisteredInfo(name)) c.fCheckSum = info->fCheckSum;
  return c;
}

}  // namespace IO
}  // namespace ROOT

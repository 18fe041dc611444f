// Building blocks of the hand-written streamers of ROOT's built-in classes and of generated
// dictionaries: the TObject/TNamed parts, lists, version checks and codec definition.
#pragma once

#include <string>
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

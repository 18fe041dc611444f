// Class descriptions as written in a file's "StreamerInfo" list: one record per class
// (name, version, checksum) with one element per base class and persistent member. Other
// readers (JSROOT, uproot, ROOT) decode objects only from these records, so every class a file
// holds must be listed, built-in classes included.
//
// The structs mirror the persistent members of ROOT's TStreamerInfo / TStreamerElement
// family; the builder functions fill them for the element kinds this layer writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Rtypes.h"

class TBufferFile;

namespace ROOT {
namespace IO {

struct ClassCodec;

/// Element type codes (TStreamerElement::fType) and STL container codes (fSTLtype).
enum EStreamerType : Int_t {
  kBase = 0, kChar = 1, kShort = 2, kInt = 3, kLong = 4, kFloat = 5, kCounter = 6,
  kCharStar = 7, kDouble = 8, kDouble32 = 9, kLegacyChar = 10, kUChar = 11, kUShort = 12,
  kUInt = 13, kULong = 14, kBits = 15, kLong64 = 16, kULong64 = 17, kBool = 18, kFloat16 = 19,
  kOffsetL = 20, kOffsetP = 40, kObject = 61, kAny = 62, kObjectp = 63, kObjectP = 64,
  kTString = 65, kTObject = 66, kTNamed = 67, kAnyp = 68, kAnyP = 69, kSTLp = 71,
  kSTL = 300, kSTLstring = 365, kStreamer = 500, kStreamLoop = 501
};
enum ESTLType : Int_t { kSTLvector = 1, kSTLlist = 2, kSTLdeque = 3, kSTLmap = 4, kSTLmultimap = 5,
                        kSTLset = 6, kSTLmultiset = 7 };

struct StreamerElement {
  std::string fClass;  ///< "TStreamerBase", "TStreamerBasicType", "TStreamerSTL", ...
  std::string fName;
  std::string fTitle;
  Int_t fType = 0;
  Int_t fSize = 0;
  Int_t fArrayLength = 0;
  Int_t fArrayDim = 0;
  Int_t fMaxIndex[5] = {0, 0, 0, 0, 0};
  std::string fTypeName;
  Int_t fBaseVersion = 0;       ///< TStreamerBase
  std::string fCountName;       ///< TStreamerBasicPointer, TStreamerLoop
  std::string fCountClass;
  Int_t fCountVersion = 0;
  Int_t fSTLtype = 0;           ///< TStreamerSTL
  Int_t fCtype = 0;
};

struct StreamerInfo {
  std::string fName;
  UInt_t fCheckSum = 0;
  Int_t fClassVersion = 0;
  std::vector<StreamerElement> fElements;

  /// The element called `name`, or nullptr.
  const StreamerElement* Find(std::string_view name) const;
};

// ---- element builders ------------------------------------------------------------------
/// Base class `name` at `version` (checksum = the base's own record's checksum).
StreamerElement Base(const std::string& name, Int_t version, UInt_t checksum, const std::string& title = "");
/// A basic member; `type` is one of kChar..kBool, `typeName` the C++ spelling ("int").
StreamerElement Basic(const std::string& name, Int_t type, const std::string& typeName, const std::string& title = "");
/// A fixed array `typeName name[length]`.
StreamerElement BasicArray(const std::string& name, Int_t type, const std::string& typeName, Int_t length,
                           const std::string& title = "");
/// A pointer to an array counted by member `countName` of `countClass` (version `countVersion`).
StreamerElement BasicPointer(const std::string& name, Int_t type, const std::string& typeName,
                             const std::string& countName, const std::string& countClass, Int_t countVersion,
                             const std::string& title = "");
/// A counted array of class objects (ROOT's loop element).
StreamerElement Loop(const std::string& name, const std::string& typeName, const std::string& countName,
                     const std::string& countClass, Int_t countVersion, const std::string& title = "");
/// A TString member.
StreamerElement String(const std::string& name, const std::string& title = "");
/// A std::string member.
StreamerElement StdString(const std::string& name, const std::string& title = "");
/// An embedded object: kObject for TObject-derived classes, kAny otherwise.
StreamerElement Object(const std::string& name, const std::string& typeName, Int_t size, bool isTObject,
                       const std::string& title = "");
/// A pointer to an object: `inlined` (ROOT's "->" comment, kObjectp: never null, streamed in
/// place) or written with a class tag (kObjectP).
StreamerElement ObjectPointer(const std::string& name, const std::string& typeName, bool inlined,
                              const std::string& title = "");
/// An STL container member (`stlType` from ESTLType, `ctype` the element's type code, kObject
/// for classes and strings).
StreamerElement STL(const std::string& name, const std::string& typeName, Int_t stlType, Int_t ctype,
                    const std::string& title = "");

/// The type code of a C++ basic type name ("int" -> kInt, "unsigned short" -> kUShort,
/// "Long64_t" -> kLong64 ...); -1 when `typeName` is not a basic type.
Int_t BasicTypeCode(std::string_view typeName);
/// The size in bytes of a basic type code.
Int_t BasicTypeSize(Int_t type);

/// ROOT's class checksum: class name, each base's name and checksum, each member's name,
/// type name and array dimensions (matches the values in ROOT's own files).
UInt_t ComputeCheckSum(const StreamerInfo& info);

// ---- the process-wide table of class records ---------------------------------------------

/// Registers the record of a class (built-in tables at load, generated dictionaries at load).
/// A zero checksum is replaced by ComputeCheckSum. The first registration of a name wins.
void RegisterStreamerInfo(StreamerInfo info);
/// The registered record of class `name`, or nullptr.
const StreamerInfo* FindRegisteredInfo(std::string_view name);
/// A base-class element for registered class `name` (its version and checksum).
StreamerElement BaseOf(const std::string& name, const std::string& title = "");
/// Builds a record: `elements` in order; the checksum is computed.
StreamerInfo MakeInfo(const std::string& name, Int_t version, std::vector<StreamerElement> elements);

// ---- the file's list ---------------------------------------------------------------------

/// The StreamerInfo records a file will list: each class once, in order of first use.
class StreamerInfoSet {
 public:
  /// True when `name` is already listed.
  bool Has(std::string_view name) const;
  /// Adds `info` unless a record of that name is listed.
  void Add(StreamerInfo info);
  /// Adds the records of `codec` (its class and the classes it uses) once: its fDescribe
  /// when set, else the registered record of its name and, recursively, those it refers to.
  void Use(const ClassCodec& codec);
  /// Adds the registered record of class `name` and, recursively, of its bases and of the
  /// classes its members hold. Unregistered names are ignored (basic types, ...).
  void Describe(const std::string& name);
  const std::vector<StreamerInfo>& All() const { return fInfos; }
  void Clear() { fInfos.clear(); fUsed.clear(); }

 private:
  std::vector<StreamerInfo> fInfos;
  std::vector<const ClassCodec*> fUsed;
};

/// Writes the list as ROOT's TList of TStreamerInfo objects (the "StreamerInfo" key's data).
void WriteStreamerInfoList(TBufferFile& b, const std::vector<StreamerInfo>& infos);
/// Reads a "StreamerInfo" key's data. Records of other classes in the list (schema rules) are
/// skipped. Throws FormatError on malformed data.
std::vector<StreamerInfo> ReadStreamerInfoList(TBufferFile& b);

}  // namespace IO
}  // namespace ROOT

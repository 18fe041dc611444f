// Codecs of std::vector of basic types, of strings and of vectors of those, as ROOT streams
// STL collections: byte count, version, element count, elements (inner vectors of nested
// vectors without their own header). Each has a StreamerInfo record with the single element
// "This", as ROOT lists it.
#include <string>
#include <vector>

#include "RootIO/Streamers.h"

namespace ROOT {
namespace IO {
namespace {

constexpr Version_t kCollectionVersion = 9;  // what ROOT writes in collection headers
constexpr Int_t kCollectionInfoVersion = 6;

template <class T>
void WriteItems(TBufferFile& b, const std::vector<T>& v) {
  b.Write<Int_t>(static_cast<Int_t>(v.size()));
  if constexpr (std::is_same_v<T, std::string>) {
    for (const std::string& s : v) b.WriteTString(s);
  } else {
    b.WriteFastArray(v.data(), v.size());
  }
}

template <class T>
void ReadItems(TBufferFile& b, std::vector<T>& v) {
  Int_t n = b.Read<Int_t>();
  if (n < 0 || size_t(n) > b.Remaining()) b.Fail("bad vector size " + std::to_string(n));
  v.resize(size_t(n));
  if constexpr (std::is_same_v<T, std::string>) {
    for (std::string& s : v) s = b.ReadTString();
  } else {
    b.ReadFastArray(v.data(), size_t(n));
  }
}

template <class T>
void WriteVector(TBufferFile& b, const void* p) {
  UInt_t c = b.WriteVersion(kCollectionVersion);
  WriteItems(b, *static_cast<const std::vector<T>*>(p));
  b.SetByteCount(c);
}

template <class T>
void ReadVector(TBufferFile& b, void* p) {
  UInt_t s, c;
  b.ReadVersion(&s, &c);
  ReadItems(b, *static_cast<std::vector<T>*>(p));
  b.CheckByteCount(s, c, "vector");
}

template <class T>
void WriteNested(TBufferFile& b, const void* p) {
  auto& v = *static_cast<const std::vector<std::vector<T>>*>(p);
  UInt_t c = b.WriteVersion(kCollectionVersion);
  b.Write<Int_t>(static_cast<Int_t>(v.size()));
  for (const auto& inner : v) WriteItems(b, inner);
  b.SetByteCount(c);
}

template <class T>
void ReadNested(TBufferFile& b, void* p) {
  auto& v = *static_cast<std::vector<std::vector<T>>*>(p);
  UInt_t s, c;
  b.ReadVersion(&s, &c);
  Int_t n = b.Read<Int_t>();
  if (n < 0 || size_t(n) > b.Remaining() / 4) b.Fail("bad vector size " + std::to_string(n));
  v.resize(size_t(n));
  for (auto& inner : v) ReadItems(b, inner);
  b.CheckByteCount(s, c, "vector");
}

template <class T>
void Register(const std::string& elementName, Int_t ctype) {
  const std::string name = "vector<" + elementName + ">";
  RegisterStreamerInfo(MakeInfo(name, kCollectionInfoVersion,
                                {STL("This", name, kSTLvector, ctype, "<" + elementName + "> Used to call the proper TStreamerInfo case")}));
  RegisterCodec(MakeCodec<std::vector<T>>(name.c_str(), kCollectionInfoVersion, &WriteVector<T>, &ReadVector<T>));
  if constexpr (!std::is_same_v<T, std::string>) {
    const std::string nested = "vector<" + name + " >";
    RegisterStreamerInfo(MakeInfo(nested, kCollectionInfoVersion,
                                  {STL("This", nested, kSTLvector, kObject, "<" + name + "> Used to call the proper TStreamerInfo case")}));
    RegisterCodec(MakeCodec<std::vector<std::vector<T>>>(nested.c_str(), kCollectionInfoVersion, &WriteNested<T>,
                                                         &ReadNested<T>));
  }
}

const bool kRegistered = [] {
  Register<char>("char", kChar);
  Register<unsigned char>("unsigned char", kUChar);
  Register<short>("short", kShort);
  Register<unsigned short>("unsigned short", kUShort);
  Register<int>("int", kInt);
  Register<unsigned int>("unsigned int", kUInt);
  Register<long>("long", kLong);
  Register<unsigned long>("unsigned long", kULong);
  Register<long long>("Long64_t", kLong64);
  Register<unsigned long long>("ULong64_t", kULong64);
  Register<float>("float", kFloat);
  Register<double>("double", kDouble);
  Register<std::string>("string", kObject);
  return true;
}();

}  // namespace
}  // namespace IO
}  // namespace ROOT

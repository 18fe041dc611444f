// libFuzzer target of the object streamers: the input is one record as it is once decompressed
// (key header, then the object's bytes). The object is read with the codec of the class the
// key names; a tree is also read entry by entry from the baskets its record holds. Inputs never
// pass a compression check, so every mutation reaches the streamers. A crash, hang or sanitizer
// report is a bug; errors are expected.
#include <cstdint>
#include <string>
#include <vector>

#include "RootIO/Codec.h"
#include "TBranch.h"
#include "TBufferFile.h"
#include "TError.h"
#include "TKey.h"
#include "TLeaf.h"
#include "TTree.h"

namespace {

void ReadEntries(TTree& t) {
  constexpr size_t kRoom = 1 << 16;
  std::vector<std::vector<char>> buffers;
  std::vector<void*> objects(size_t(t.GetListOfBranches()->GetSize()), nullptr);
  size_t i = 0;
  for (TObject* obj : *t.GetListOfBranches()) {
    auto* b = static_cast<TBranch*>(obj);
    if (b->GetKind() == TBranch::kLeafList) {
      size_t need = 0;
      for (const TLeaf* l : b->GetLeaves()) {
        const Long64_t count = l->GetLeafCount() ? std::max<Long64_t>(l->GetLeafCount()->GetMaximum(), 1) : 1;
        need += size_t(std::max(l->GetLen(), 0)) * size_t(std::max(l->GetLenType(), 0)) * size_t(std::min<Long64_t>(count, kRoom));
        if (l->GetTypeCode() == 'C') need += kRoom;
      }
      if (need <= kRoom) {
        buffers.emplace_back(kRoom + 16);
        b->SetAddress(buffers.back().data());
      }
    } else if (auto* be = static_cast<TBranchElement*>(b); be->GetCodec()) {
      be->SetObjectAddress(&objects[i], kTRUE);
    }
    ++i;
  }
  const Long64_t n = t.GetEntries() < 50 ? t.GetEntries() : 50;
  for (Long64_t e = 0; e < n; ++e) t.GetEntry(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gErrorIgnoreLevel = kFatal;
  const char* bytes = reinterpret_cast<const char*>(data);
  TKey key;
  try {
    TBufferFile header(bytes, size, 0, "record");
    key.ReadHeader(header);
  } catch (const std::exception&) {
    return 0;
  }
  if (size_t(key.GetKeylen()) > size) return 0;
  const ROOT::IO::ClassCodec* codec = ROOT::IO::FindCodec(key.GetClassName());
  if (!codec || !codec->fNew || !codec->fRead || !codec->fDelete) return 0;
  void* obj = codec->fNew();
  try {
    // Offsets inside a record count from the key's start, as in a file.
    TBufferFile b(bytes + key.GetKeylen(), size - size_t(key.GetKeylen()), key.GetKeylen(), "record");
    codec->fRead(b, obj);
    if (std::string(key.GetClassName()) == "TTree" || std::string(key.GetClassName()) == "TNtuple") {
      ReadEntries(*static_cast<TTree*>(obj));
    }
  } catch (const std::exception&) {
  }
  codec->fDelete(obj);
  return 0;
}

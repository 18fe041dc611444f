#include "TGeoManager.h"

#include <algorithm>
#include <functional>

#include "TError.h"
#include "TGeoBBox.h"
#include "TGeoElement.h"
#include "TGeoMaterial.h"
#include "TGeoMedium.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"
#include "TVirtualGeoPainter.h"

TGeoManager* gGeoManager = nullptr;

namespace {

Int_t gVerboseLevel = 1;

// Managers that have been current: the one in gGeoManager and those it replaced. They are
// deleted when the process ends (or when deleted explicitly, which unregisters them).
std::vector<TGeoManager*>* gRegisteredManagers = nullptr;

struct Registry {
  std::vector<TGeoManager*> managers;
  Registry() { gRegisteredManagers = &managers; }
  ~Registry() {
    std::vector<TGeoManager*> all;
    all.swap(managers);
    gRegisteredManagers = nullptr;
    for (TGeoManager* m : all) delete m;
  }
};

Registry gRegistry;

}  // namespace

void TVirtualGeoPainter::OpProgress(const char*, Long64_t, Long64_t, TStopwatch*, Bool_t, Bool_t, const char*) {}

TGeoManager::TGeoManager() : TGeoManager("Geometry", "") {}

TGeoManager::TGeoManager(const char* name, const char* title) : TNamed(name, title) {}

TGeoManager::~TGeoManager() {
  if (gRegisteredManagers) gRegisteredManagers->erase(std::remove(gRegisteredManagers->begin(), gRegisteredManagers->end(), this), gRegisteredManagers->end());
  if (gGeoManager == this) gGeoManager = nullptr;
  // Nodes refer to volumes, volumes to shapes and media, media to materials, mixtures to
  // elements: delete in that order.
  fNavigators.clear();
  fTopNode.reset();
  fVolumes.clear();
  fShapes.clear();
  fMedia.clear();
  fMaterials.clear();
  fElements.clear();
}

Int_t TGeoManager::GetVerboseLevel() { return gVerboseLevel; }
void TGeoManager::SetVerboseLevel(Int_t vl) { gVerboseLevel = vl; }

Int_t TGeoManager::AddElement(TGeoElement* element) {
  fElements.emplace_back(element);
  return static_cast<Int_t>(fElements.size()) - 1;
}

Int_t TGeoManager::AddMaterial(const TGeoMaterial* material) {
  auto* mat = const_cast<TGeoMaterial*>(material);
  mat->SetIndex(static_cast<Int_t>(fMaterials.size()));
  fMaterials.emplace_back(mat);
  fMaterialByName.emplace(mat->GetName(), mat);
  return mat->GetIndex();
}

Int_t TGeoManager::AddMedium(TGeoMedium* medium) {
  fMedia.emplace_back(medium);
  fMediumByName.emplace(medium->GetName(), medium);
  return static_cast<Int_t>(fMedia.size()) - 1;
}

Int_t TGeoManager::AddShape(const TGeoShape* shape) {
  fShapes.emplace_back(const_cast<TGeoShape*>(shape));
  return static_cast<Int_t>(fShapes.size()) - 1;
}

Int_t TGeoManager::AddVolume(TGeoVolume* volume) {
  fVolumes.emplace_back(volume);
  fVolumeByName.emplace(volume->GetName(), volume);
  return static_cast<Int_t>(fVolumes.size()) - 1;
}

void TGeoManager::SetTopVolume(TGeoVolume* vol) { fTopVolume = vol; }

Bool_t TGeoManager::CloseGeometry(Option_t*) {
  if (fClosed) return kTRUE;
  if (!fTopVolume) {
    Error("CloseGeometry", "no top volume");
    return kFALSE;
  }
  for (const auto& vol : fVolumes) {
    if (!vol->Box()) {
      Error("CloseGeometry", "volume %s has no box shape", vol->GetName());
      return kFALSE;
    }
  }
  // The tree must fit the navigator's fixed path: measure its depth once per volume.
  std::unordered_map<const TGeoVolume*, Int_t> depth;
  std::function<Int_t(const TGeoVolume*)> depthOf = [&](const TGeoVolume* vol) -> Int_t {
    auto it = depth.find(vol);
    if (it != depth.end()) return it->second;
    depth[vol] = TGeoNavigator::kMaxLevels + 1;  // a volume inside itself is too deep
    Int_t d = 1;
    for (Int_t i = 0; i < vol->GetNdaughters() && d <= TGeoNavigator::kMaxLevels; ++i) {
      d = std::max(d, 1 + depthOf(vol->GetNode(i)->GetVolume()));
    }
    return depth[vol] = d;
  };
  if (depthOf(fTopVolume) > TGeoNavigator::kMaxLevels) {
    Error("CloseGeometry", "the volume tree of %s is deeper than %d levels", fTopVolume->GetName(),
          TGeoNavigator::kMaxLevels);
    return kFALSE;
  }
  for (const auto& vol : fVolumes) vol->BuildDaughterIndex();
  fTopNode = std::make_unique<TGeoNode>(fTopVolume, nullptr, 1, nullptr);
  fNavigators.clear();
  fNavigators.push_back(std::make_unique<TGeoNavigator>(this));
  fCurrentNavigator = fNavigators.front().get();
  fClosed = kTRUE;
  return kTRUE;
}

void TGeoManager::MakeCurrent() {
  if (gRegisteredManagers && std::find(gRegisteredManagers->begin(), gRegisteredManagers->end(), this) == gRegisteredManagers->end()) {
    gRegisteredManagers->push_back(this);
  }
  gGeoManager = this;
}

TGeoVolume* TGeoManager::GetVolume(const char* name) const {
  if (!name) return nullptr;
  auto it = fVolumeByName.find(name);
  return it == fVolumeByName.end() ? nullptr : it->second;
}

TGeoVolume* TGeoManager::FindVolumeFast(const char* name, Bool_t) { return GetVolume(name); }

TGeoMaterial* TGeoManager::GetMaterial(const char* name) const {
  if (!name) return nullptr;
  auto it = fMaterialByName.find(name);
  return it == fMaterialByName.end() ? nullptr : it->second;
}

TGeoMaterial* TGeoManager::GetMaterial(Int_t id) const {
  return id >= 0 && id < static_cast<Int_t>(fMaterials.size()) ? fMaterials[id].get() : nullptr;
}

TGeoMedium* TGeoManager::GetMedium(const char* name) const {
  if (!name) return nullptr;
  auto it = fMediumByName.find(name);
  return it == fMediumByName.end() ? nullptr : it->second;
}

TVirtualGeoPainter* TGeoManager::GetGeomPainter() {
  if (!fPainter) fPainter = std::make_unique<TVirtualGeoPainter>();
  return fPainter.get();
}

TGeoNavigator* TGeoManager::AddNavigator() {
  if (!fClosed) {
    Error("AddNavigator", "the geometry is not closed");
    return nullptr;
  }
  fNavigators.push_back(std::make_unique<TGeoNavigator>(this));
  return fNavigators.back().get();
}

Bool_t TGeoManager::SetCurrentNavigator(Int_t index) {
  if (index < 0 || index >= static_cast<Int_t>(fNavigators.size())) {
    Error("SetCurrentNavigator", "no navigator %d", index);
    return kFALSE;
  }
  fCurrentNavigator = fNavigators[index].get();
  return kTRUE;
}

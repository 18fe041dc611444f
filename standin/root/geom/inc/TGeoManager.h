// TGeoManager: owner of one geometry (elements, materials, media, shapes, volumes and their
// nodes) and of the navigators working on it. TGeoManager::Import reads a GDML file (it lives
// in the GDML library, root_gdml) and makes the new geometry the current one, gGeoManager.
//
// Ownership: every pointer the manager hands out stays valid as long as the manager lives. A
// later Import does not delete the manager it replaces: code that kept its pointer (for
// instance an event generator set up at the start of a job) keeps working on the old
// geometry, which is freed at the end of the process or when deleted explicitly.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "TGeoNavigator.h"
#include "TNamed.h"

class TGeoElement;
class TGeoMaterial;
class TGeoMedium;
class TGeoNode;
class TGeoShape;
class TGeoVolume;
class TVirtualGeoPainter;

class TGeoManager : public TNamed {
 public:
  TGeoManager();
  /// An empty geometry; it becomes current only through Import or MakeCurrent.
  TGeoManager(const char* name, const char* title);
  ~TGeoManager() override;
  TGeoManager(const TGeoManager&) = delete;
  TGeoManager& operator=(const TGeoManager&) = delete;

  /// Reads the GDML file, closes the geometry and makes it gGeoManager; returns it. On
  /// failure prints "Error in <TGeoManager::Import>: ..." naming the file (and the line and
  /// element at fault) and returns nullptr, leaving gGeoManager unchanged. Defined in root_gdml.
  static TGeoManager* Import(const char* filename, const char* name = "", Option_t* option = "");

  /// Message level of the geometry (0 = silent; 1 by default).
  static Int_t GetVerboseLevel();
  static void SetVerboseLevel(Int_t vl);

  // --- building (the manager takes ownership of what is added) ---
  Int_t AddElement(TGeoElement* element);
  Int_t AddMaterial(const TGeoMaterial* material);
  Int_t AddMedium(TGeoMedium* medium);
  Int_t AddShape(const TGeoShape* shape);
  Int_t AddVolume(TGeoVolume* volume);
  void SetTopVolume(TGeoVolume* vol);
  /// Makes the top node ("<top volume>_1"), checks the tree (boxes only, at most
  /// TGeoNavigator::kMaxLevels deep), builds the daughter indices and the default navigator.
  /// Returns false, with an error message, when the tree cannot be navigated.
  Bool_t CloseGeometry(Option_t* option = "d");
  Bool_t IsClosed() const { return fClosed; }
  /// Makes this closed geometry gGeoManager; the previous one stays alive (see above).
  void MakeCurrent();

  // --- lookups ---
  TGeoVolume* GetTopVolume() const { return fTopVolume; }
  TGeoNode* GetTopNode() const { return fTopNode.get(); }
  /// The volume of exactly that name, nullptr when absent.
  TGeoVolume* GetVolume(const char* name) const;
  /// Same as GetVolume (names are hashed); `multi` is accepted for compatibility.
  TGeoVolume* FindVolumeFast(const char* name, Bool_t multi = kFALSE);
  /// The material of exactly that name, nullptr when absent.
  TGeoMaterial* GetMaterial(const char* name) const;
  /// Material by index, nullptr when out of range.
  TGeoMaterial* GetMaterial(Int_t id) const;
  TGeoMedium* GetMedium(const char* name) const;
  Int_t GetNvolumes() const { return static_cast<Int_t>(fVolumes.size()); }
  /// The painter (progress display only).
  TVirtualGeoPainter* GetGeomPainter();

  // --- navigators ---
  /// The navigator that the forwarding calls below use (made by CloseGeometry).
  TGeoNavigator* GetCurrentNavigator() const { return fCurrentNavigator; }
  /// A new navigator owned by the manager. The current navigator does not change, so code
  /// that navigates privately with it cannot disturb users of the manager's calls.
  TGeoNavigator* AddNavigator();
  /// Makes navigator `index` (0 = the default one, then in order of AddNavigator) current.
  Bool_t SetCurrentNavigator(Int_t index);

  // --- navigation through the current navigator (see TGeoNavigator) ---
  TGeoNode* InitTrack(const Double_t* point, const Double_t* dir) { return fCurrentNavigator->InitTrack(point, dir); }
  TGeoNode* InitTrack(Double_t x, Double_t y, Double_t z, Double_t nx, Double_t ny, Double_t nz) {
    return fCurrentNavigator->InitTrack(x, y, z, nx, ny, nz);
  }
  TGeoNode* FindNode(Bool_t safe_start = kTRUE) { return fCurrentNavigator->FindNode(safe_start); }
  TGeoNode* FindNode(Double_t x, Double_t y, Double_t z) { return fCurrentNavigator->FindNode(x, y, z); }
  TGeoNode* FindNextBoundary(Double_t stepmax = TGeoShape::Big(), const char* path = "", Bool_t frombdr = kFALSE) {
    return fCurrentNavigator->FindNextBoundary(stepmax, path, frombdr);
  }
  TGeoNode* Step(Bool_t is_geom = kTRUE, Bool_t cross = kTRUE) { return fCurrentNavigator->Step(is_geom, cross); }
  Double_t GetStep() const { return fCurrentNavigator->GetStep(); }
  void SetStep(Double_t step) { fCurrentNavigator->SetStep(step); }
  Double_t* FindNormal(Bool_t forward = kTRUE) { return fCurrentNavigator->FindNormal(forward); }
  Bool_t IsSameLocation(Double_t x, Double_t y, Double_t z, Bool_t change = kFALSE) {
    return fCurrentNavigator->IsSameLocation(x, y, z, change);
  }
  Bool_t IsOutside() const { return fCurrentNavigator->IsOutside(); }
  Bool_t IsEntering() const { return fCurrentNavigator->IsEntering(); }
  const Double_t* GetCurrentPoint() const { return fCurrentNavigator->GetCurrentPoint(); }
  const Double_t* GetCurrentDirection() const { return fCurrentNavigator->GetCurrentDirection(); }
  void SetCurrentPoint(const Double_t* point) { fCurrentNavigator->SetCurrentPoint(point); }
  void SetCurrentPoint(Double_t x, Double_t y, Double_t z) { fCurrentNavigator->SetCurrentPoint(x, y, z); }
  void SetCurrentDirection(const Double_t* dir) { fCurrentNavigator->SetCurrentDirection(dir); }
  void SetCurrentDirection(Double_t nx, Double_t ny, Double_t nz) { fCurrentNavigator->SetCurrentDirection(nx, ny, nz); }
  TGeoNode* GetCurrentNode() const { return fCurrentNavigator->GetCurrentNode(); }
  TGeoVolume* GetCurrentVolume() const { return fCurrentNavigator->GetCurrentVolume(); }
  Int_t GetCurrentNodeId() const { return fCurrentNavigator->GetCurrentNodeId(); }
  Int_t GetLevel() const { return fCurrentNavigator->GetLevel(); }
  TGeoNode* GetMother(Int_t up = 1) const { return fCurrentNavigator->GetMother(up); }
  const char* GetPath() const { return fCurrentNavigator->GetPath(); }
  TGeoHMatrix* GetCurrentMatrix() const { return fCurrentNavigator->GetCurrentMatrix(); }
  void MasterToLocal(const Double_t* master, Double_t* local) const { fCurrentNavigator->MasterToLocal(master, local); }
  void MasterToLocalVect(const Double_t* master, Double_t* local) const {
    fCurrentNavigator->MasterToLocalVect(master, local);
  }
  void LocalToMaster(const Double_t* local, Double_t* master) const { fCurrentNavigator->LocalToMaster(local, master); }
  void LocalToMasterVect(const Double_t* local, Double_t* master) const {
    fCurrentNavigator->LocalToMasterVect(local, master);
  }

 private:
  std::vector<std::unique_ptr<TGeoElement>> fElements;
  std::vector<std::unique_ptr<TGeoMaterial>> fMaterials;
  std::vector<std::unique_ptr<TGeoMedium>> fMedia;
  std::vector<std::unique_ptr<TGeoShape>> fShapes;
  std::vector<std::unique_ptr<TGeoVolume>> fVolumes;
  std::unordered_map<std::string, TGeoVolume*> fVolumeByName;
  std::unordered_map<std::string, TGeoMaterial*> fMaterialByName;
  std::unordered_map<std::string, TGeoMedium*> fMediumByName;
  TGeoVolume* fTopVolume = nullptr;
  std::unique_ptr<TGeoNode> fTopNode;
  std::vector<std::unique_ptr<TGeoNavigator>> fNavigators;
  TGeoNavigator* fCurrentNavigator = nullptr;
  std::unique_ptr<TVirtualGeoPainter> fPainter;
  Bool_t fClosed = kFALSE;

  ClassDefOverride(TGeoManager, 0)
};

/// The current geometry: set by TGeoManager::Import, nullptr before the first import.
extern TGeoManager* gGeoManager;

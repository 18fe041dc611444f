// TGeoNavigator: a position and direction in a closed geometry, the node that contains the
// position, and straight-line stepping from boundary to boundary. Several navigators may work
// on one geometry independently; the manager owns them.
//
// Location rules: faces belong to their volume (inclusive), a daughter wins over its mother,
// and among overlapping siblings the first placed wins. Crossing a boundary pushes the point
// 1e-9 cm beyond it.
#pragma once

#include <string>

#include "TGeoMatrix.h"
#include "TGeoShape.h"
#include "TObject.h"

class TGeoManager;
class TGeoNode;
class TGeoVolume;

class TGeoNavigator : public TObject {
 public:
  /// Deepest level a geometry may have (the manager rejects deeper trees when closing).
  static constexpr Int_t kMaxLevels = 64;
  /// Distance by which Step(kTRUE, kTRUE) moves past the boundary it reached (cm).
  static constexpr Double_t kBoundaryPush = 1.e-9;

  explicit TGeoNavigator(TGeoManager* geom);
  ~TGeoNavigator() override = default;

  /// Sets the point and direction (unit vector) and locates the point; returns its node.
  TGeoNode* InitTrack(const Double_t* point, const Double_t* dir);
  TGeoNode* InitTrack(Double_t x, Double_t y, Double_t z, Double_t nx, Double_t ny, Double_t nz);
  /// Locates the current point: the deepest node containing it (the top node when outside).
  TGeoNode* FindNode(Bool_t safe_start = kTRUE);
  /// Sets the current point and locates it.
  TGeoNode* FindNode(Double_t x, Double_t y, Double_t z);
  /// Distance along the current direction to the next boundary (leaving the current volume or
  /// entering one of its daughters), at most stepmax; stored as GetStep(). Outside the world
  /// it is the distance to the world, Big() when the ray misses it. `path` and `frombdr` are
  /// accepted and ignored. Returns the current node.
  TGeoNode* FindNextBoundary(Double_t stepmax = TGeoShape::Big(), const char* path = "", Bool_t frombdr = kFALSE);
  /// Moves the point by GetStep(). With is_geom and cross it is pushed past the boundary and
  /// relocated; with is_geom and not cross it stays on the boundary in the same node; with
  /// is_geom false it is relocated. Returns the current node.
  TGeoNode* Step(Bool_t is_geom = kTRUE, Bool_t cross = kTRUE);
  Double_t GetStep() const { return fStep; }
  void SetStep(Double_t step) { fStep = step; }
  /// Unit normal (world frame) of the boundary found by the last FindNextBoundary, oriented
  /// so that its dot product with the direction is positive.
  Double_t* FindNormal(Bool_t forward = kTRUE);
  /// True when (x, y, z) lies in the current node and in none of its daughters (outside the
  /// world: when it is outside too). With change, a different location becomes current.
  Bool_t IsSameLocation(Double_t x, Double_t y, Double_t z, Bool_t change = kFALSE);
  /// True after the point left the world volume.
  Bool_t IsOutside() const { return fIsOutside; }
  /// True when the last boundary found is the entry into a daughter.
  Bool_t IsEntering() const { return fIsEntering; }
  /// True when the last boundary found is the exit from the current volume.
  Bool_t IsExiting() const { return fIsExiting; }

  const Double_t* GetCurrentPoint() const { return fPoint; }
  const Double_t* GetCurrentDirection() const { return fDirection; }
  void SetCurrentPoint(const Double_t* point);
  void SetCurrentPoint(Double_t x, Double_t y, Double_t z);
  void SetCurrentDirection(const Double_t* dir);
  void SetCurrentDirection(Double_t nx, Double_t ny, Double_t nz);

  TGeoNode* GetCurrentNode() const { return fNodes[fLevel]; }
  TGeoVolume* GetCurrentVolume() const;
  /// A number identifying the current node by its path (the same path, the same number).
  Int_t GetCurrentNodeId() const;
  /// Depth of the current node (0 = top node).
  Int_t GetLevel() const { return fLevel; }
  /// The node `up` levels above the current one, nullptr above the top.
  TGeoNode* GetMother(Int_t up = 1) const { return up >= 0 && up <= fLevel ? fNodes[fLevel - up] : nullptr; }
  /// "/vWorld_1/..../<current node name>".
  const char* GetPath() const;
  /// Local-to-world transformation of the current node.
  TGeoHMatrix* GetCurrentMatrix() const;

  /// World point to the current node's frame, and back; Vect variants for directions.
  void MasterToLocal(const Double_t* master, Double_t* local) const;
  void MasterToLocalVect(const Double_t* master, Double_t* local) const;
  void LocalToMaster(const Double_t* local, Double_t* master) const;
  void LocalToMasterVect(const Double_t* local, Double_t* master) const;

 private:
  // Local-to-world transformation of one level of the current path.
  struct Frame {
    Double_t r[9];
    Double_t t[3];
    Bool_t rotated;
  };

  static void ToDaughter(const TGeoNode* node, const Double_t* p, Double_t* out);
  static void ToDaughterVect(const TGeoNode* node, const Double_t* d, Double_t* out);
  void Locate();
  Bool_t InDaughter(const TGeoVolume* vol, const Double_t* local) const;

  TGeoManager* fGeometry;
  Double_t fPoint[3] = {0, 0, 0};
  Double_t fDirection[3] = {0, 0, 1};
  Double_t fStep = 0;
  Double_t fNormal[3] = {0, 0, 1};
  Bool_t fIsOutside = kFALSE;
  Bool_t fIsEntering = kFALSE;
  Bool_t fIsExiting = kFALSE;
  Int_t fLevel = 0;
  TGeoNode* fNodes[kMaxLevels];
  Frame fFrames[kMaxLevels];
  mutable std::string fPath;
  mutable Bool_t fPathValid = kFALSE;
  mutable TGeoHMatrix fCurrentMatrix;

  ClassDefOverride(TGeoNavigator, 0)
};

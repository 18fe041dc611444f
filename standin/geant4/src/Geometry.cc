// The engine's geometry, touchables and the GDML parser.
#include "g4lite/Geometry.hh"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "G4Element.hh"
#include "G4GDMLParser.hh"
#include "G4IonisParamMat.hh"
#include "G4LogicalVolume.hh"
#include "G4Material.hh"
#include "G4ProductionCutsTable.hh"
#include "G4SystemOfUnits.hh"
#include "G4VPhysicalVolume.hh"

#include "TGDMLParse.h"
#include "TGeoElement.h"
#include "TGeoManager.h"
#include "TGeoMaterial.h"
#include "TGeoMedium.h"
#include "TGeoNavigator.h"
#include "TGeoNode.h"
#include "TGeoVolume.h"

namespace g4lite {

namespace {
std::vector<std::unique_ptr<Geometry>>& Store() {
  static std::vector<std::unique_ptr<Geometry>> store;
  return store;
}

G4Element* ElementFor(const std::string& name, double z, double a) {
  for (G4Element* e : G4Element::GetElementTable())
    if (e->GetName() == name && std::abs(e->GetZ() - z) < 1e-9 && std::abs(e->GetA() - a) < 1e-9 * a) return e;
  return new G4Element(name, name, z, a);
}

// The material of a geometry material: reused when one of that name exists (materials live in
// one process-wide table, as the geometry files share names), otherwise made.
G4Material* MaterialFor(const TGeoMaterial* gm) {
  if (G4Material* m = G4Material::GetMaterial(gm->GetName(), false)) return m;
  G4Material* m;
  if (gm->IsMixture()) {
    const auto* mix = static_cast<const TGeoMixture*>(gm);
    m = new G4Material(gm->GetName(), gm->GetDensity() * g / cm3, mix->GetNelements());
    for (int i = 0; i < mix->GetNelements(); ++i) {
      const TGeoElement* el = mix->GetElement(i);
      m->AddElement(ElementFor(el->GetName(), el->GetZ(), el->GetA() * g / mole), mix->GetWmixt()[i]);
    }
  } else {
    m = new G4Material(gm->GetName(), gm->GetDensity() * g / cm3, 1);
    m->AddElement(ElementFor(gm->GetName(), gm->GetZ(), gm->GetA() * g / mole), 1.0);
  }
  m->GetIonisation()->SetMeanExcitationEnergy(gm->GetMeanExcitationEnergy() * eV);
  return m;
}
}  // namespace

Geometry* Geometry::Load(const std::string& file, std::string& error) {
  std::unique_ptr<TGeoManager> manager = TGDMLParse::ParseFile(file, error);
  if (!manager) return nullptr;
  std::unique_ptr<Geometry> geom(new Geometry);
  geom->fFile = file;
  geom->fManager = std::move(manager);
  geom->fNavigator = geom->fManager->AddNavigator();
  geom->Build();
  Store().push_back(std::move(geom));
  return Store().back().get();
}

Geometry* Geometry::FromWorld(const G4VPhysicalVolume* world) {
  for (auto& g : Store())
    if (g->fWorld == world) return g.get();
  return nullptr;
}

Geometry::~Geometry() = default;

void Geometry::Build() {
  std::unordered_set<const TGeoVolume*> seen;
  auto logical = [&](const TGeoVolume* vol) {
    auto it = fVolumeMap.find(vol);
    if (it != fVolumeMap.end()) return it->second;
    G4Material* mat = vol->GetMaterial() ? MaterialFor(vol->GetMaterial()) : nullptr;
    if (mat && std::find(fMaterials.begin(), fMaterials.end(), mat) == fMaterials.end()) fMaterials.push_back(mat);
    fLogical.push_back(std::make_unique<G4LogicalVolume>(vol->GetName(), mat, vol));
    fVolumeMap[vol] = fLogical.back().get();
    fVolumeByName[vol->GetName()] = fLogical.back().get();
    return fLogical.back().get();
  };
  auto physical = [&](const TGeoNode* node, G4LogicalVolume* mother) {
    const double* t = node->GetMatrix()->GetTranslation();
    fPhysical.push_back(std::make_unique<G4VPhysicalVolume>(node->GetName(), logical(node->GetVolume()), mother,
                                                            node->GetNumber(),
                                                            G4ThreeVector(t[0] * cm, t[1] * cm, t[2] * cm), node));
    fNodeMap[node] = fPhysical.back().get();
    return fPhysical.back().get();
  };
  const TGeoNode* top = fManager->GetTopNode();
  fWorld = physical(top, nullptr);
  std::vector<const TGeoVolume*> work{top->GetVolume()};
  seen.insert(top->GetVolume());
  while (!work.empty()) {
    const TGeoVolume* vol = work.back();
    work.pop_back();
    G4LogicalVolume* mother = logical(vol);
    for (int i = 0; i < vol->GetNdaughters(); ++i) {
      const TGeoNode* d = vol->GetNode(i);
      mother->AddDaughter(physical(d, mother));
      if (seen.insert(d->GetVolume()).second) work.push_back(d->GetVolume());
    }
  }
}

void Geometry::AssignCouples() {
  G4ProductionCutsTable* table = G4ProductionCutsTable::GetProductionCutsTable();
  for (auto& lv : fLogical)
    if (lv->GetMaterial()) lv->SetMaterialCutsCouple(table->GetOrMakeCouple(lv->GetMaterial()));
}

G4VPhysicalVolume* Geometry::PhysicalVolume(const TGeoNode* node) const {
  auto it = fNodeMap.find(node);
  return it == fNodeMap.end() ? nullptr : it->second;
}

G4LogicalVolume* Geometry::LogicalVolume(const std::string& name) const {
  auto it = fVolumeByName.find(name);
  return it == fVolumeByName.end() ? nullptr : it->second;
}

G4Material* Geometry::CurrentMaterial(const TGeoNavigator* nav) const {
  if (nav->IsOutside()) return nullptr;
  auto it = fVolumeMap.find(nav->GetCurrentVolume());
  return it == fVolumeMap.end() ? nullptr : it->second->GetMaterial();
}

Geometry::PathNode* Geometry::Daughter(PathNode* mother, const TGeoNode* node) {
  if (mother->daughters.empty())
    mother->daughters.assign(static_cast<size_t>(mother->node->GetVolume()->GetNdaughters()), nullptr);
  const size_t i = static_cast<size_t>(node->GetIndex());
  PathNode** d = i < mother->daughters.size() ? &mother->daughters[i] : nullptr;
  if (d && !*d) *d = &fPathNodes.emplace_back(PathNode{node, mother, mother->level + 1, nullptr, {}});
  if (!d || (*d)->node != node) {  // a slot holds one placement only
    G4ExceptionDescription e;
    e << "node " << node->GetName() << " is not daughter " << i << " of " << mother->node->GetVolume()->GetName();
    G4Exception("g4lite::Geometry::Touchable", "GeomNav0003", FatalException, e);
  }
  return *d;
}

G4TouchableHistory* Geometry::Touchable(const TGeoNavigator* nav) {
  if (nav->IsOutside()) return nullptr;
  const int level = nav->GetLevel();
  if (fPathNodes.empty()) fPathNodes.push_back(PathNode{nav->GetMother(level), nullptr, 0, nullptr, {}});
  PathNode* p = fLastPath ? fLastPath : &fPathNodes.front();
  while (p->level > level) p = p->mother;
  // The deepest node of p's path above which every level agrees with the navigator's path.
  PathNode* shared = p;
  for (PathNode* q = p; q; q = q->mother)
    if (q->node != nav->GetMother(level - q->level)) shared = q->mother;
  if (!shared) {
    G4ExceptionDescription d;
    d << "the navigator's top node " << nav->GetMother(level)->GetName() << " is not the geometry's";
    G4Exception("g4lite::Geometry::Touchable", "GeomNav0003", FatalException, d);
  }
  for (int l = shared->level + 1; l <= level; ++l) shared = Daughter(shared, nav->GetMother(level - l));
  fLastPath = shared;
  if (!shared->touchable) {
    std::vector<G4VPhysicalVolume*> path(static_cast<size_t>(level + 1));
    for (int up = 0; up <= level; ++up) path[static_cast<size_t>(level - up)] = PhysicalVolume(nav->GetMother(up));
    const double* tr = nav->GetCurrentMatrix()->GetTranslation();
    fTouchables.push_back(std::make_unique<G4TouchableHistory>(std::move(path), G4ThreeVector(tr[0] * cm, tr[1] * cm, tr[2] * cm)));
    shared->touchable = fTouchables.back().get();
  }
  return shared->touchable;
}

int Geometry::CheckOverlaps(double tolerance) const {
  int count = 0;
  for (const auto& lv : fLogical) {
    const TGeoVolume* vol = lv->GetGeoVolume();
    const int n = vol->GetNdaughters();
    // Axis-aligned bounds of each daughter's box in the mother frame.
    std::vector<std::array<double, 6>> bounds(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) bounds[static_cast<size_t>(i)] = vol->GetNode(i)->GetBoundsInMother();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return bounds[a][0] < bounds[b][0]; });
    for (size_t a = 0; a < order.size(); ++a) {
      const auto& ba = bounds[static_cast<size_t>(order[a])];
      for (size_t b = a + 1; b < order.size(); ++b) {
        const auto& bb = bounds[static_cast<size_t>(order[b])];
        if (bb[0] >= ba[3] - tolerance) break;
        bool overlap = true;
        for (int k = 0; k < 3 && overlap; ++k) overlap = std::min(ba[k + 3], bb[k + 3]) - std::max(ba[k], bb[k]) > tolerance;
        if (!overlap) continue;
        ++count;
        G4ExceptionDescription d;
        d << "Overlap is detected for volume " << vol->GetNode(order[a])->GetName() << " with "
          << vol->GetNode(order[b])->GetName() << " (both in " << vol->GetName() << ")";
        G4Exception("G4GDMLParser::CheckOverlaps", "GeomVol1002", JustWarning, d);
      }
    }
  }
  return count;
}

}  // namespace g4lite

const G4ThreeVector& G4TouchableHistory::GetTranslation(G4int depth) const {
  if (depth == 0) return fTranslation;
  static const G4ThreeVector kOrigin;
  return depth >= 0 ? fPath.at(fPath.size() - 1 - static_cast<size_t>(depth))->GetTranslation() : kOrigin;
}

G4VPhysicalVolume* G4TouchableHistory::GetVolume(G4int depth) const {
  if (depth < 0 || depth >= static_cast<G4int>(fPath.size())) return nullptr;
  return fPath[fPath.size() - 1 - static_cast<size_t>(depth)];
}

G4int G4TouchableHistory::GetCopyNumber(G4int depth) const {
  const G4VPhysicalVolume* pv = GetVolume(depth);
  return pv ? pv->GetCopyNo() : -1;
}

void G4GDMLParser::Read(const G4String& filename, G4bool) {
  std::string error;
  fGeometry = g4lite::Geometry::Load(filename, error);
  if (!fGeometry) {
    G4ExceptionDescription d;
    d << "cannot read the GDML file \"" << filename << "\": " << error;
    G4Exception("G4GDMLParser::Read", "InvalidRead", FatalException, d);
  }
  G4cout << "G4GDML: Reading '" << filename << "' done!" << G4endl;
  fOverlaps = fOverlapCheck ? fGeometry->CheckOverlaps() : 0;
}

G4VPhysicalVolume* G4GDMLParser::GetWorldVolume(const G4String&) const {
  return fGeometry ? fGeometry->World() : nullptr;
}

G4LogicalVolume* G4GDMLParser::GetVolume(const G4String& name) const {
  return fGeometry ? fGeometry->LogicalVolume(name) : nullptr;
}

// comi::CanaFilter: passes events with at least one good commissioning track candidate: a time
// window by trigger source, minimum hits and plane spans per view, and a box on the first point.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "Commissioning/StartupRecords.h"
#include "art/Framework/Core/EDFilter.h"
#include "art/Framework/Core/ModuleMacros.h"
#include "art/Framework/Principal/Event.h"
#include "fhiclcpp/ParameterSet.h"

namespace comi {

class CanaFilter : public art::EDFilter {
public:
  explicit CanaFilter(const fhicl::ParameterSet& p) : art::EDFilter(p) { reconfigure(p); }
  void reconfigure(const fhicl::ParameterSet& p);
  bool filter(art::Event& evt) override;

private:
  std::string fCanaLabel;
  float fT1CutTarn, fT2CutTarn, fT1CutVell, fT2CutVell, fT1CutCAL, fT2CutCAL;
  int fNhitXcut, fNhitYcut, fNplaneX, fNplaneY;
  float fXlo, fXhi, fYhi, fZlo, fZhi;
};

void CanaFilter::reconfigure(const fhicl::ParameterSet& p)
{
  fT1CutTarn = p.get<float>("T1CutTarn");
  fT2CutTarn = p.get<float>("T2CutTarn");
  fT1CutVell = p.get<float>("T1CutVell");
  fT2CutVell = p.get<float>("T2CutVell");
  fT1CutCAL = p.get<float>("T1CutCAL");
  fT2CutCAL = p.get<float>("T2CutCAL");
  fNhitXcut = p.get<int>("NhitXcut");
  fNhitYcut = p.get<int>("NhitYcut");
  fNplaneX = p.get<int>("NplaneX");
  fNplaneY = p.get<int>("NplaneY");
  fXlo = p.get<float>("Xlo");
  fXhi = p.get<float>("Xhi");
  fYhi = p.get<float>("Yhi");
  fZlo = p.get<float>("Zlo");
  fZhi = p.get<float>("Zhi");
  fCanaLabel = p.get<std::string>("CanaLabel", "cana");
}

bool CanaFilter::filter(art::Event& evt)
{
  const auto records = evt.getValidHandle<std::vector<CanaNt>>(fCanaLabel);
  bool anyGood = false;
  for (const CanaNt& r : *records) {
    float t1, t2;
    switch (r.trgsrc) {
    case 0: t1 = fT1CutTarn, t2 = fT2CutTarn; break;
    case 1: t1 = fT1CutVell, t2 = fT2CutVell; break;
    case 2: t1 = fT1CutCAL, t2 = fT2CutCAL; break;
    default:
      std::cerr << "CanaFilter_module.cc:" << __LINE__ << " Unknown trigger source id=" << r.trgsrc << std::endl;
      return false;
    }
    bool good = true;
    if (r.tave < t1 || r.tave > t2) good = false;
    if (r.nhitx < fNhitXcut || r.nhity < fNhitYcut) good = false;
    if (std::abs(r.plane2x - r.plane1x) < fNplaneX || std::abs(r.plane2y - r.plane1y) < fNplaneY) good = false;
    if (r.x1 < fXlo || r.x1 > fXhi || r.y1 > fYhi || r.z1 < fZlo || r.z1 > fZhi) good = false;
    anyGood = anyGood || good;
  }
  return anyGood;
}

}  // namespace comi

DEFINE_ART_MODULE(comi::CanaFilter)

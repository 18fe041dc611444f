#include "OnyxDAQConventions/DAQConventions.h"

#include <array>
#include <string_view>
#include <utility>

namespace onyxdaq {
namespace cnv {

namespace {
// Real detectors in the order in which names are looked up.
constexpr std::array<std::pair<int, std::string_view>, 6> kDetectors{{{kNEARDET, "NearDet"},
                                                                      {kFARDET, "FarDet"},
                                                                      {kROZI, "ROZI"},
                                                                      {kNDSBTEST, "NDSBTest"},
                                                                      {kTESTBEAM, "TestBeam"},
                                                                      {kMOSSDAQ, "MOSSDAQ"}}};
}  // namespace

std::string DetInfo::GetName(int id)
{
  for (const auto& [detId, name] : kDetectors)
    if (detId == id) return std::string(name);
  return "Unknown";
}

int DetInfo::GetId(const std::string& name)
{
  for (const auto& [detId, detName] : kDetectors)
    if (detName == name) return detId;
  return kUNKNOWN_DET;
}

}  // namespace cnv
}  // namespace onyxdaq

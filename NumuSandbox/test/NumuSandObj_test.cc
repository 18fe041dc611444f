// The sandbox record: every getter starts at -5 and each setter writes only its own field.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "NumuSandbox/NumuSandObj.h"

namespace {

using numusand::NumuSandObj;

struct Field {
  const char* name;
  std::function<void(NumuSandObj&, float)> set;
  std::function<float(const NumuSandObj&)> get;
};

const std::vector<Field>& Fields()
{
  static const std::vector<Field> f = {
    {"PiMuDecay", [](NumuSandObj& r, float v) { r.SetPiMuDecay(static_cast<int>(v)); },
     [](const NumuSandObj& r) { return static_cast<float>(r.PiMuDecay()); }},
    {"VtxDst", &NumuSandObj::SetVtxDst, &NumuSandObj::VtxDst},
    {"MuDst", &NumuSandObj::SetMuDst, &NumuSandObj::MuDst},
    {"MissingE", &NumuSandObj::SetMissingE, &NumuSandObj::MissingE},
    {"MissingE2", &NumuSandObj::SetMissingE2, &NumuSandObj::MissingE2},
    {"XMin2", &NumuSandObj::SetXMin2, &NumuSandObj::XMin2},
    {"YMin2", &NumuSandObj::SetYMin2, &NumuSandObj::YMin2},
    {"ZMin2", &NumuSandObj::SetZMin2, &NumuSandObj::ZMin2},
    {"XMax2", &NumuSandObj::SetXMax2, &NumuSandObj::XMax2},
    {"YMax2", &NumuSandObj::SetYMax2, &NumuSandObj::YMax2},
    {"ZMax2", &NumuSandObj::SetZMax2, &NumuSandObj::ZMax2},
    {"XMint", &NumuSandObj::SetXMint, &NumuSandObj::XMint},
    {"YMint", &NumuSandObj::SetYMint, &NumuSandObj::YMint},
    {"ZMint", &NumuSandObj::SetZMint, &NumuSandObj::ZMint},
    {"XMaxt", &NumuSandObj::SetXMaxt, &NumuSandObj::XMaxt},
    {"YMaxt", &NumuSandObj::SetYMaxt, &NumuSandObj::YMaxt},
    {"ZMaxt", &NumuSandObj::SetZMaxt, &NumuSandObj::ZMaxt},
  };
  return f;
}

}  // namespace

TEST(NumuSandObj, DefaultsAndSettersWriteOnlyTheirField)
{
  const NumuSandObj fresh;
  EXPECT_EQ(fresh.PiMuDecay(), -5);
  for (const Field& f : Fields()) EXPECT_EQ(f.get(fresh), -5.0f) << f.name;
  for (std::size_t i = 0; i < Fields().size(); ++i) {
    NumuSandObj r;
    Fields()[i].set(r, 7.0f);
    for (std::size_t j = 0; j < Fields().size(); ++j)
      EXPECT_EQ(Fields()[j].get(r), i == j ? 7.0f : -5.0f) << "set " << Fields()[i].name << ", read " << Fields()[j].name;
  }
}

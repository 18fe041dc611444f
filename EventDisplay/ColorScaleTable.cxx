#include "EventDisplay/ColorScaleTable.h"

#include <memory>

namespace evd {

namespace {

std::unique_ptr<evdb::ColorScale> gsRawT, gsCalT, gsRawQ, gsCalQ;

std::unique_ptr<evdb::ColorScale> Scale(double lo, double hi, bool charge)
{
  auto s = charge ? std::make_unique<evdb::ColorScale>(lo, hi, evdb::ColorScale::kCustom, evdb::ColorScale::kLog, 20, 60,
                                                       -120, 0.25, 0.75)
                  : std::make_unique<evdb::ColorScale>(lo, hi, evdb::ColorScale::kFocus, evdb::ColorScale::kLinear, 40,
                                                       0, 0, 0, 0);
  s->SetUnderFlowColor(kDimColor);
  s->SetOverFlowColor(kDimColor);
  return s;
}

}  // namespace

const evdb::ColorScale& ColorScaleTable::RawT()
{
  if (!gsRawT) MakeRawT(-100, 400);
  return *gsRawT;
}
const evdb::ColorScale& ColorScaleTable::CalT()
{
  if (!gsCalT) MakeCalT(-100, 400);
  return *gsCalT;
}
const evdb::ColorScale& ColorScaleTable::RawQ()
{
  if (!gsRawQ) MakeRawQ(0, 4096);
  return *gsRawQ;
}
const evdb::ColorScale& ColorScaleTable::CalQ()
{
  if (!gsCalQ) MakeCalQ(0, 4096);
  return *gsCalQ;
}
void ColorScaleTable::MakeRawT(double lo, double hi) { gsRawT = Scale(lo, hi, false); }
void ColorScaleTable::MakeCalT(double lo, double hi) { gsCalT = Scale(lo, hi, false); }
void ColorScaleTable::MakeRawQ(double lo, double hi) { gsRawQ = Scale(lo, hi, true); }
void ColorScaleTable::MakeCalQ(double lo, double hi) { gsCalQ = Scale(lo, hi, true); }

}  // namespace evd

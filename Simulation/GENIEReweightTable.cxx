#include "Simulation/GENIEReweightTable.h"

#include "Utilities/func/Assert.h"

namespace rwgt {

void GENIEReweightTable::SetWeights(unsigned int i, double m2, double m1, double p1, double p2)
{
  if (i >= fMinus2Sigma.size()) {
    for (std::vector<double>* v : {&fMinus2Sigma, &fMinus1Sigma, &fPlus1Sigma, &fPlus2Sigma}) v->resize(i + 1, 1.0);
  }
  fMinus2Sigma[i] = m2;
  fMinus1Sigma[i] = m1;
  fPlus1Sigma[i] = p1;
  fPlus2Sigma[i] = p2;
}

double GENIEReweightTable::At(const std::vector<double>& v, int i) const
{
  ONYX_ASSERT(i >= 0 && i < static_cast<int>(NShifts()));
  return v[i];
}

}  // namespace rwgt

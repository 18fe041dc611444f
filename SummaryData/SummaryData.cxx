#include "SummaryData/CosmicExposure.h"
#include "SummaryData/DataRunNumInMC.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"
#include "SummaryData/SpillData.h"

#include <utility>

namespace sumdata {

RunData::RunData() : fDetId(onyxdaq::cnv::kROZI), fDetGeometryBaseName("unknown") {}

RunData::RunData(onyxdaq::cnv::DetId detid, const std::string& detfile, std::string gdmlInfo)
  : fDetId(detid), fDetGeometryBaseName(detfile), fDetGDMLInfo(std::move(gdmlInfo))
{}

void POTSum::Print(std::ostream& stream) const
{
  stream << "This sub run has " << totspills << " total spills with an exposure of " << totpot << " POT\n"
         << "With cuts on beam quality, there are " << goodspills << " good spills with an exposure of " << totgoodpot;
}

void CosmicExposure::Print(std::ostream& stream) const
{
  stream << "This sub run has " << totlivetime << " seconds of cosmic data";
}

void DataRunNumInMC::Print(std::ostream& stream) const { stream << "This sub run has " << run << " run from data"; }

void SpillData::Print(std::ostream& stream) const
{
  stream << "SpillData Information\n"
         << "time(sec): " << spilltimesec << "\n"
         << "time(nsec): " << spilltimensec << "\n"
         << "delta time(nsec): " << deltaspilltimensec << "\n"
         << "pot: " << spillpot << "\n"
         << "horn current: " << hornI << "\n"
         << "(X,Y) position at target: (" << posx << "," << posy << ")\n"
         << "Width (x,y): (" << widthx << "," << widthy << ")\n"
         << "Is beam good? " << goodbeam << std::endl;
}

}  // namespace sumdata

// The products of the three-job chain (A writes, B re-puts one label, C reads and checks), made
// the same way by the job that writes them and by the job that checks them, with the member
// tables the checker uses to name what differs.
#pragma once

#include <bit>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "RecoBase/test/chain/ChainClasses.h"
#include "RecoBase/test/io/EdmProducts.h"
#include "SummaryData/POTSum.h"
#include "SummaryData/RunData.h"

namespace chaintest {

/// The members of NtRow in declaration order, for comparing a row member by member.
struct NtField {
  const char* fName;
  int NtRow::*fMember;
};
inline const NtField kNtFields[] = {
  {"fRun", &NtRow::fRun},         {"fEvent", &NtRow::fEvent},   {"fNHits", &NtRow::fNHits},
  {"fNPlanes", &NtRow::fNPlanes}, {"fFirstPlane", &NtRow::fFirstPlane}, {"fLastPlane", &NtRow::fLastPlane},
  {"fCalE", &NtRow::fCalE},       {"fRecoE", &NtRow::fRecoE},   {"fNCellX", &NtRow::fNCellX},
  {"fNCellY", &NtRow::fNCellY},   {"fContained", &NtRow::fContained}, {"fPass", &NtRow::fPass}};

/// Where each member of Sentinels lies, for a byte comparison that names the member.
struct SentinelField {
  const char* fName;
  std::size_t fOffset, fSize;
};
inline const SentinelField kSentinelFields[] = {
  {"fSNaNf", offsetof(Sentinels, fSNaNf), sizeof(float)},
  {"fSNaNd", offsetof(Sentinels, fSNaNd), sizeof(double)},
  {"fQNaNf", offsetof(Sentinels, fQNaNf), sizeof(float)},
  {"fNegZero", offsetof(Sentinels, fNegZero), sizeof(double)},
  {"fInf", offsetof(Sentinels, fInf), sizeof(float)},
  {"fMinusInf", offsetof(Sentinels, fMinusInf), sizeof(double)},
  {"fDenormal", offsetof(Sentinels, fDenormal), sizeof(float)},
  {"fLowest", offsetof(Sentinels, fLowest), sizeof(double)},
  {"fMaxf", offsetof(Sentinels, fMaxf), sizeof(float)},
  {"fMinInt", offsetof(Sentinels, fMinInt), sizeof(int)},
  {"fMaxUInt", offsetof(Sentinels, fMaxUInt), sizeof(unsigned int)}};

constexpr std::uint32_t kSNaNBitsF = 0x7FA00000u;
constexpr std::uint64_t kSNaNBitsD = 0x7FF4000000000000ull;

/// Every sentinel member set; the NaNs hold the exact signalling patterns.
inline Sentinels MakeSentinels()
{
  Sentinels s;
  s.fSNaNf = std::bit_cast<float>(kSNaNBitsF);
  s.fSNaNd = std::bit_cast<double>(kSNaNBitsD);
  s.fQNaNf = std::numeric_limits<float>::quiet_NaN();
  s.fNegZero = -0.0;
  s.fInf = std::numeric_limits<float>::infinity();
  s.fMinusInf = -std::numeric_limits<double>::infinity();
  s.fDenormal = std::numeric_limits<float>::denorm_min();
  s.fLowest = std::numeric_limits<double>::lowest();
  s.fMaxf = std::numeric_limits<float>::max();
  s.fMinInt = std::numeric_limits<int>::min();
  s.fMaxUInt = std::numeric_limits<unsigned int>::max();
  s.fSNaNs = {std::bit_cast<float>(kSNaNBitsF), -0.0f, std::bit_cast<float>(kSNaNBitsF | 1u)};
  return s;
}

/// Turns the invalid-operation trap on for the rest of the job: a reader or writer that moves a
/// signalling NaN through floating-point arithmetic (a conversion, a comparison) stops the job
/// with SIGFPE instead of quietly changing its bits.
inline void TrapInvalidOperations() { feenableexcept(FE_INVALID); }

/// The label of job A's producer and of job B's, which re-puts A's hits under it.
inline const std::string kLabel = "reco";

/// Job B's hits: A's with other charges, so the two are told apart by content.
inline std::vector<rb::CellHit> BHits()
{
  std::vector<rb::CellHit> hits = edmio::Hits();
  hits.pop_back();
  for (rb::CellHit& h : hits) h.SetPE(h.PE() + 1000.25f);
  return hits;
}

/// Two tracks over A's hits: hits 0, 2, 4, and hit 5 alone.
inline std::vector<ChainTrack> Tracks(art::ProductID hits, const std::vector<rb::CellHit>& h)
{
  ChainTrack a, b;
  for (std::size_t k : {0, 2, 4}) a.fHits.push_back(edmio::HitPtr(hits, h, k));
  a.fLength = 123.5f;
  b.fHits.push_back(edmio::HitPtr(hits, h, 5));
  b.fLength = std::bit_cast<float>(kSNaNBitsF);
  return {a, b};
}

/// Three planes, one holding signalling NaNs, one a very small double (1e-300).
inline std::map<int, Mean> PlaneMeans()
{
  return {{-1, {std::bit_cast<float>(kSNaNBitsF), std::bit_cast<double>(kSNaNBitsD), 0}},
          {0, {1.25f, 0.5, 3}},
          {895, {7.75f, 1e-300, 2}}};
}

/// An empty row, a plain one, and one with a signalling NaN, both zeros and a large value.
inline std::vector<std::vector<float>> Waveforms()
{
  return {{}, {1.5f, -2.25f}, {std::bit_cast<float>(kSNaNBitsF), 0.0f, -0.0f, 3e38f}};
}

/// The int run product of run `run`.
inline int RunNumberProduct(unsigned int run) { return int(run) * 10 + 7; }

/// The exposure of subrun `subRun`.
inline sumdata::POTSum Exposure(unsigned int subRun)
{
  sumdata::POTSum p;
  p.totpot = 3.5e13 * subRun;
  p.totgoodpot = 3.25e13 * subRun;
  p.totspills = 100 + int(subRun);
  p.goodspills = 90 + int(subRun);
  return p;
}

/// A valid detector description of 2.1 MB: 5,400 scintillator cells, each with its position,
/// its box, its volume and its placement in the world. The same text every call.
inline const std::string& GdmlText()
{
  static const std::string text = [] {
    constexpr int kCells = 5400;
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<gdml xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:noNamespaceSchemaLocation=\"http://service-spi.web.cern.ch/service-spi/app/releases/"
                    "GDML/schema/gdml.xsd\">\n<define>\n";
    auto cell = [](int i) { return std::to_string(i); };
    for (int i = 0; i < kCells; ++i)
      s += "  <position name=\"posCell" + cell(i) + "\" unit=\"cm\" x=\"" + std::to_string(-780.0 + 3.9 * (i % 400)) +
           "\" y=\"0\" z=\"" + std::to_string(6.6 * (i / 400)) + "\"/>\n";
    s += "</define>\n<materials>\n"
         "  <element name=\"Carbon\" formula=\"C\" Z=\"6\"><atom value=\"12.011\"/></element>\n"
         "  <element name=\"Hydrogen\" formula=\"H\" Z=\"1\"><atom value=\"1.008\"/></element>\n"
         "  <material name=\"Scintillator\" state=\"liquid\"><D value=\"0.86\"/>"
         "<fraction n=\"0.86\" ref=\"Carbon\"/><fraction n=\"0.14\" ref=\"Hydrogen\"/></material>\n"
         "</materials>\n<solids>\n"
         "  <box name=\"World\" lunit=\"cm\" x=\"4000\" y=\"4000\" z=\"40000\"/>\n";
    for (int i = 0; i < kCells; ++i)
      s += "  <box name=\"boxCell" + cell(i) + "\" lunit=\"cm\" x=\"3.6\" y=\"1550\" z=\"5.9\"/>\n";
    s += "</solids>\n<structure>\n";
    for (int i = 0; i < kCells; ++i)
      s += "  <volume name=\"vCell" + cell(i) + "\"><materialref ref=\"Scintillator\"/><solidref ref=\"boxCell" +
           cell(i) + "\"/></volume>\n";
    s += "  <volume name=\"vWorld\"><materialref ref=\"Scintillator\"/><solidref ref=\"World\"/>\n";
    for (int i = 0; i < kCells; ++i)
      s += "    <physvol><volumeref ref=\"vCell" + cell(i) + "\"/><positionref ref=\"posCell" + cell(i) +
           "\"/></physvol>\n";
    s += "  </volume>\n</structure>\n<setup name=\"Default\" version=\"1.0\"><world ref=\"vWorld\"/></setup>\n"
         "</gdml>\n";
    return s;
  }();
  return text;
}

}  // namespace chaintest

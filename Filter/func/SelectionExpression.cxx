/*
 * Turns selection expressions written with variable names into TFormula text with numbered
 * parameters, compiles that text, and holds or computes values for the parameters. In the summary
 * language a found name's position in exprVars is its parameter number, so the same list must
 * construct SliceValues for Parameter(k) to match "[k]"; in the event language the number is the
 * name's fixed table position. Text goes through a translation first and then through
 * CompileSelection, which refuses whatever is not a valid formula of parameters alone. SliceValues
 * is meant to be used as Reset, Set, Parameter for each slice. Compilation borrows ROOT's
 * process-wide error handler, so one mutex serialises it.
 */
#include "Filter/func/SelectionExpression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "TError.h"
#include "TFormula.h"
#include "TVector3.h"
#include "cetlib_except/exception.h"

namespace filter {

namespace {

// A name's position here is its slot in SliceValues and the value SummaryNameIndex returns. The
// size is fixed by kNumSummaryNames: one name too many fails to compile, while one too few leaves
// an empty entry at the end, so the list and the constant must change together.
constexpr std::array<std::string_view, kNumSummaryNames> kSummaryNames = {
    "rec.hdr.day", "rec.hdr.det", "rec.hdr.doy", "rec.hdr.evt", "rec.hdr.hour", "rec.hdr.ismc",
    "rec.hdr.minute", "rec.hdr.month", "rec.hdr.run", "rec.hdr.second", "rec.hdr.subevt",
    "rec.hdr.subevtendtime", "rec.hdr.subevtmeantime", "rec.hdr.subevtstarttime", "rec.hdr.subrun",
    "rec.hdr.unixtime", "rec.hdr.year", "rec.spill.deltaspilltimensec", "rec.spill.gpsspilltimensec",
    "rec.spill.gpsspilltimesec", "rec.spill.hornI", "rec.spill.isgoodspill", "rec.spill.posx",
    "rec.spill.posy", "rec.spill.spillpot", "rec.spill.spilltimensec", "rec.spill.spilltimesec",
    "rec.spill.widthx", "rec.spill.widthy", "rec.slc.boxmax", "rec.slc.boxmin", "rec.slc.calE",
    "rec.slc.endtime", "rec.slc.firstcell", "rec.slc.firstplane", "rec.slc.lastcell", "rec.slc.lastplane",
    "rec.slc.meantime", "rec.slc.ncalhit", "rec.slc.ncellsfromedge", "rec.slc.ncontplanes", "rec.slc.nhit",
    "rec.slc.nmiphit", "rec.slc.nnonnoise", "rec.slc.starttime", "rec.energy.elecid.E",
    "rec.energy.elecid.depE", "rec.energy.elecid.shwE", "rec.energy.lid.E", "rec.energy.lid.depE",
    "rec.energy.lid.shwE", "rec.energy.lid.hadE", "rec.energy.numusimp.E", "rec.energy.numusimp.angleE",
    "rec.energy.numusimp.angleerror", "rec.energy.numusimp.calccE", "rec.energy.numusimp.fsE",
    "rec.energy.numusimp.hadcalE", "rec.energy.numusimp.hadtrkE", "rec.energy.numusimp.ndhadcalactE",
    "rec.energy.numusimp.ndhadcalcatE", "rec.energy.numusimp.ndhadcaltranE",
    "rec.energy.numusimp.ndtrkcalactE", "rec.energy.numusimp.ndtrkcalcatE",
    "rec.energy.numusimp.ndtrkcaltranE", "rec.energy.numusimp.ndtrklenact",
    "rec.energy.numusimp.ndtrklencat", "rec.energy.numusimp.trknonqeE", "rec.energy.numusimp.trkqeE",
    "rec.energy.numusimp.ucccE", "rec.parent.mrccpar.eff", "rec.parent.mrccpar.pur",
    "rec.parent.mrccpar.slcidx", "rec.sand.nue.anglecosmic", "rec.sand.nue.conv0", "rec.sand.nue.conv1",
    "rec.sand.nue.eedge10cell", "rec.sand.nue.eedge2cell", "rec.sand.nue.eedge5cell",
    "rec.sand.nue.eidannE", "rec.sand.nue.elll", "rec.sand.nue.fracangchanges",
    "rec.sand.nue.fracangchangesloose", "rec.sand.nue.fracmodalhits", "rec.sand.nue.fracnoncontig",
    "rec.sand.nue.fracnoncontigloose", "rec.sand.nue.infid", "rec.sand.nue.maxgap",
    "rec.sand.nue.mincellavg", "rec.sand.nue.mincellcosmic", "rec.sand.nue.mincellkalman",
    "rec.sand.nue.mincellwallcosmic", "rec.sand.nue.mipmax", "rec.sand.nue.mipmin",
    "rec.sand.nue.ncellrow", "rec.sand.nue.ncellsum", "rec.sand.nue.nmiphits", "rec.sand.nue.npi0",
    "rec.sand.nue.npim", "rec.sand.nue.npip", "rec.sand.nue.nplanesfilled", "rec.sand.nue.nxplanes",
    "rec.sand.nue.nyplanes", "rec.sand.nue.opencos", "rec.sand.nue.phot0E", "rec.sand.nue.phot1E",
    "rec.sand.nue.pi0E", "rec.sand.nue.pimE", "rec.sand.nue.pipE", "rec.sand.nue.sh1d2edge",
    "rec.sand.nue.sh1dir", "rec.sand.nue.sh1start", "rec.sand.nue.sh1stop", "rec.sand.nue.sh1totalL",
    "rec.sand.nue.slicemeanx", "rec.sand.nue.slicemeany", "rec.sand.nue.slicemeanz", "rec.sand.numu.mudst",
    "rec.sand.numu.pimudecay", "rec.sand.numu.vtxdst", "rec.sel.cosrej.anglecos",
    "rec.sel.cosrej.anglekal", "rec.sel.cosrej.cdirscore", "rec.sel.cosrej.cfitspeed",
    "rec.sel.cosrej.contcospid", "rec.sel.cosrej.cosbakcell", "rec.sel.cosrej.cosbakdist",
    "rec.sel.cosrej.coschidiff", "rec.sel.cosrej.coschisq", "rec.sel.cosrej.coscontain",
    "rec.sel.cosrej.cosfwdcell", "rec.sel.cosrej.cosfwddist", "rec.sel.cosrej.cosslope",
    "rec.sel.cosrej.costhetatrue", "rec.sel.cosrej.cscorediff", "rec.sel.cosrej.endact",
    "rec.sel.cosrej.eratio", "rec.sel.cosrej.fscattext", "rec.sel.cosrej.fscattmax",
    "rec.sel.cosrej.fscattsig", "rec.sel.cosrej.fscattsum", "rec.sel.cosrej.kalbakcell",
    "rec.sel.cosrej.kalbakdist", "rec.sel.cosrej.kalchidiff", "rec.sel.cosrej.kalchisq",
    "rec.sel.cosrej.kaldist", "rec.sel.cosrej.kalfwdcell", "rec.sel.cosrej.kalfwddist",
    "rec.sel.cosrej.kalslope", "rec.sel.cosrej.kalthetatrue", "rec.sel.cosrej.kdirscore",
    "rec.sel.cosrej.kfitspeed", "rec.sel.cosrej.kscorediff", "rec.sel.cosrej.nhadtracks",
    "rec.sel.cosrej.ntracks3d", "rec.sel.cosrej.pdgbest", "rec.sel.cosrej.scatt",
    "rec.sel.cosrej.startact", "rec.sel.cosrej.uncontcospid", "rec.sel.elecid.ann", "rec.sel.elecid.eglll",
    "rec.sel.elecid.egllt", "rec.sel.elecid.elll", "rec.sel.elecid.ellt", "rec.sel.elecid.emulll",
    "rec.sel.elecid.emullt", "rec.sel.elecid.enlll", "rec.sel.elecid.enllt", "rec.sel.elecid.epi0lll",
    "rec.sel.elecid.epi0llt", "rec.sel.elecid.epilll", "rec.sel.elecid.epillt", "rec.sel.elecid.eplll",
    "rec.sel.elecid.epllt", "rec.sel.elecid.gap", "rec.sel.elecid.ismuon", "rec.sel.elecid.mulll",
    "rec.sel.elecid.mullt", "rec.sel.elecid.pi0mass", "rec.sel.elecid.shE", "rec.sel.elecid.vtxgev",
    "rec.sel.lid.ann", "rec.sel.lid.anne", "rec.sel.lid.shwlid.ann", "rec.sel.lid.shwlid.anne",
    "rec.sel.lid.shwlid.ismuon", "rec.sel.lid.shwlid.eglll", "rec.sel.lid.shwlid.egllt",
    "rec.sel.lid.shwlid.emulll", "rec.sel.lid.shwlid.emullt", "rec.sel.lid.shwlid.epi0lll",
    "rec.sel.lid.shwlid.epi0llt", "rec.sel.lid.shwlid.eplll", "rec.sel.lid.shwlid.epllt",
    "rec.sel.lid.shwlid.enlll", "rec.sel.lid.shwlid.enllt", "rec.sel.lid.shwlid.epilll",
    "rec.sel.lid.shwlid.epillt", "rec.sel.lid.shwlid.vtxgev", "rec.sel.lid.shwlid.pi0mass",
    "rec.sel.lid.shwlid.shwEFrac", "rec.sel.lid.shwlid.gap", "rec.sel.lid.shwlid.costheta",
    "rec.sel.lid.shwlid.invglll", "rec.sel.lem.avgexpE", "rec.sel.lem.avginvE", "rec.sel.lem.avgsigE",
    "rec.sel.lem.chibkg", "rec.sel.lem.chibkgexp", "rec.sel.lem.chisig", "rec.sel.lem.chisigexp",
    "rec.sel.lem.dectree", "rec.sel.lem.energydiff", "rec.sel.lem.energydiffexp", "rec.sel.lem.enrichfrac",
    "rec.sel.lem.enrichfracexp", "rec.sel.lem.fannid", "rec.sel.lem.fannidenrich", "rec.sel.lem.meanqfrac",
    "rec.sel.lem.meanqfracbkg", "rec.sel.lem.meanqfracbkgexp", "rec.sel.lem.meanqfracexp",
    "rec.sel.lem.meanqfracfit", "rec.sel.lem.meanqfracsig", "rec.sel.lem.meanqfracsigexp",
    "rec.sel.lem.meany", "rec.sel.lem.meanyexp", "rec.sel.lem.meanyfit", "rec.sel.lem.meanysig",
    "rec.sel.lem.meanysigexp", "rec.sel.lem.pid", "rec.sel.lem.pidexp", "rec.sel.lem.pidexpfit",
    "rec.sel.lem.pidfit", "rec.sel.lem.tmvabdt", "rec.sel.lem.tmvabdtd", "rec.sel.lem.tmvabdtg",
    "rec.sel.lem.tmvabdtmf", "rec.sel.lem.tmvamlp", "rec.sel.nuepre.calE", "rec.sel.nuepre.cellstoedge",
    "rec.sel.nuepre.fracmip", "rec.sel.nuepre.lengthdiscrete2d", "rec.sel.nuepre.lengthdiscretemerge",
    "rec.sel.nuepre.lengthkalman", "rec.sel.nuepre.mean", "rec.sel.nuepre.ncell", "rec.sel.nuepre.passfid",
    "rec.sel.nuepre.passpre", "rec.sel.nuepre.planestoback", "rec.sel.nuepre.planestofront",
    "rec.sel.nuepre.vtx", "rec.sel.qepid.dedx", "rec.sel.qepid.ediff", "rec.sel.qepid.ediffz",
    "rec.sel.qepid.mode", "rec.sel.qepid.ntrk", "rec.sel.qepid.offE", "rec.sel.qepid.pdg",
    "rec.sel.qepid.pid", "rec.sel.remid.bestidx", "rec.sel.remid.bestidx3d", "rec.sel.remid.cont",
    "rec.sel.remid.dedxllh", "rec.sel.remid.len", "rec.sel.remid.measfrac", "rec.sel.remid.nmuid",
    "rec.sel.remid.pdg", "rec.sel.remid.pid", "rec.sel.remid.scatllh", "rec.sel.rvp.efrac2plwin",
    "rec.sel.rvp.efrac2sigrd", "rec.sel.rvp.efrac6plwin", "rec.sel.rvp.eiso3sig", "rec.sel.rvp.epl20frac",
    "rec.sel.rvp.longtr", "rec.sel.rvp.longtrfrac", "rec.sel.rvp.mipfrac", "rec.sel.rvp.miphits",
    "rec.sel.rvp.ncell", "rec.sel.rvp.pid", "rec.sel.rvp.prongEbal2D", "rec.sel.rvp.prongEbal3D",
    "rec.sel.rvp.prongs2D", "rec.sel.rvp.prongs3D", "rec.sel.rvp.recoE", "rec.sel.rvp.rvp12",
    "rec.shw.nqw", "rec.shw.shwlid.nhit", "rec.shw.shwlid.nhitx", "rec.shw.shwlid.nhity",
    "rec.shw.shwlid.nplane", "rec.shw.shwlid.nplanex", "rec.shw.shwlid.nplaney", "rec.shw.shwlid.gap",
    "rec.shw.shwlid.maxplanecont", "rec.shw.shwlid.maxplanegap", "rec.shw.shwlid.len",
    "rec.shw.shwlid.width", "rec.shw.shwlid.calE", "rec.shw.shwlid.start", "rec.shw.shwlid.dir",
    "rec.shw.shwlid.stop", "rec.shw.shwlid.view", "rec.trk.ncosmic", "rec.trk.ndiscrete",
    "rec.trk.ndiscrete2d", "rec.trk.nkalman", "rec.vtx.elecid.time", "rec.vtx.elecid.vtx",
    "rec.vtx.nelastic"};

// emplace ignores a key that is already present, so a name listed twice would make this map
// smaller than the table.
valMap MakeNaNMap() {
  valMap m;
  const double nan = static_cast<double>(std::numeric_limits<float>::quiet_NaN());
  for (const auto name : kSummaryNames) m.emplace(std::string(name), nan);
  return m;
}

// The keys are views of string literals, which live as long as the program, so the map owns no
// text. It is built on the first call, and C++ runs that initialisation once even when several
// threads arrive together.
const std::unordered_map<std::string_view, int>& NameIndex() {
  static const std::unordered_map<std::string_view, int> index = [] {
    std::unordered_map<std::string_view, int> m;
    for (std::size_t i = 0; i < kSummaryNames.size(); ++i) m.emplace(kSummaryNames[i], static_cast<int>(i));
    return m;
  }();
  return index;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values other than EOF, and a plain char beyond ASCII
  // may be negative, hence the step through unsigned char. The change is byte for byte, so an
  // offset found in the result also fits the original text.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

/// Replaces every exact occurrence of `from`, left to right, resuming after each inserted text.
void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  // `from` must not be empty: an empty pattern would be found again after every insertion and the
  // loop would not end. Resuming at pos + to.size() keeps the inserted text itself from being
  // searched.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

/// Indices 0..n-1 ordered by decreasing name length, table order among equal lengths.
template <std::size_t N>
std::vector<std::size_t> LongestFirst(const std::array<std::string_view, N>& names) {
  std::vector<std::size_t> order(N);
  for (std::size_t i = 0; i < N; ++i) order[i] = i;
  // The stable sort makes the order, and with it the summary filter's parameter numbers, depend on
  // the table alone and not on how a library sorts equal lengths.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return names[a].size() > names[b].size(); });
  return order;
}

// The position of a name is the parameter number written into the formula, for example nslice
// becomes "[12]". Inserting or moving a name therefore renumbers the parameters after it.
constexpr std::array<std::string_view, 17> kEventNames = {
    "nevts", "pdg",    "ccnc",   "iact",       "enu",        "x",                  "y",      "z",
    "edge",  "is_inside_fiducial_volume", "nhit", "totadc", "nslice", "slicenxhit", "slicenyhit",
    "vertex_in_fiducial", "nFLShit"};

// The formula's messages during one compilation are captured here (compilation is serialised).
std::mutex gCompileMutex;
// ROOT takes a plain function pointer as error handler, so the destination of the messages has to
// be passed through this global. It is set only under gCompileMutex and points to a local string
// of CompileSelection.
std::string* gCaptured = nullptr;
// The severity and abort arguments are ignored: a message of any level is collected, not printed,
// and several are joined with "; ".
void CaptureHandler(Int_t, Bool_t, const char* location, const char* msg) {
  if (gCaptured != nullptr) {
    if (!gCaptured->empty()) *gCaptured += "; ";
    *gCaptured += std::string(location) + ": " + msg;
  }
}

}  // namespace

const valMap ZEVFilterMap = MakeNaNMap();

const std::array<std::string_view, kNumSummaryNames>& SummaryNames() { return kSummaryNames; }

// The lookup is exact, letter case included: "rec.slc.calE" gives 31 but "rec.slc.cale" gives -1.
int SummaryNameIndex(std::string_view name) {
  const auto& index = NameIndex();
  const auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

// Parameter numbers follow the search order, not the order in the text. "rec.sel.lem.pid > 0.1 &&
// rec.sel.lem.pidexp > 0.5" meets pidexp first and becomes "[1] > 0.1 && [0] > 0.5". With the
// shorter name first, the longer one would be cut into "[0]exp".
SummaryTranslation TranslateSummaryExpression(const std::string& expression) {
  SummaryTranslation t;
  t.text = expression;
  if (t.text.empty()) {
    t.text = "1";
    t.nullExpression = true;
  }
  t.log.push_back("ZEVFilterMap size is: " + std::to_string(kSummaryNames.size()));
  static const std::vector<std::size_t> order = LongestFirst(kSummaryNames);
  for (const std::size_t i : order) {
    const std::string_view name = kSummaryNames[i];
    t.log.push_back("Comparing: " + std::string(name) + " to " + t.text);
    // The lower-case copy is made anew for each name because earlier replacements have changed the
    // text. The inserted "[k]" holds no letters, so no later name can match inside it.
    const std::string lowText = Lower(t.text);
    const std::size_t at = lowText.find(Lower(name));
    if (at == std::string::npos) continue;
    t.log.push_back("Match Found!");
    char buf[32];
    // The number is taken before the name is appended, so the first name gets 0 and exprVars[k]
    // always names parameter k. An unsigned long needs at most 20 digits, which fits buf with the
    // brackets and the terminator.
    std::snprintf(buf, sizeof buf, "[%lu]", static_cast<unsigned long>(t.exprVars.size()));
    t.exprVars.emplace_back(name);
    // This test has to run before ReplaceAll, which removes the exact spelling and would make
    // every found name look misspelt. An entry is made only when no exact occurrence exists:
    // "REC.SLC.CALE > 1" records (REC.SLC.CALE, rec.slc.calE), keeps its text and still lists the
    // name in exprVars.
    if (t.text.find(name) == std::string::npos)
      t.caseMismatches.emplace_back(t.text.substr(at, name.size()), std::string(name));
    ReplaceAll(t.text, name, buf);
    t.log.push_back("Expression is now: " + t.text);
  }
  return t;
}

// One matching name is enough: with rec.energy.lid.E in use, both "rec.energy" and
// "rec.energy.lid" are active while "rec.energy.elecid" is not. An empty list makes every category
// inactive.
bool IsActiveCategory(const std::vector<std::string>& exprVars, std::string_view category) {
  for (const auto& v : exprVars)
    if (v.find(category) != std::string::npos) return true;
  return false;
}

const std::array<std::string_view, 17>& EventNames() { return kEventNames; }

// Unlike the summary translation, a name keeps its number whichever other names are used, and
// nothing reports which ones were found. Longest first matters because x, y and z occur inside
// other names: "slicenxhit + x" gives "[13] + [5]", but replacing x first would leave
// "slicen[5]hit".
std::string TranslateEventExpression(const std::string& expression) {
  std::string text = expression.empty() ? std::string("1") : expression;
  static const std::vector<std::size_t> order = LongestFirst(kEventNames);
  for (const std::size_t i : order) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%d]", static_cast<int>(i));
    ReplaceAll(text, kEventNames[i], buf);
  }
  return text;
}

// The caller owns the returned formula. `expression` and `hint` serve only the error text, so the
// user sees what was typed beside what it was translated to.
std::unique_ptr<TFormula> CompileSelection(const std::string& text, const std::string& expression,
                                           const std::string& category, const std::string& hint) {
  std::string message;
  std::unique_ptr<TFormula> f;
  {
    // The lock covers the whole exchange of handler and capture pointer, since both are shared by
    // the process. Two overlapping compilations could otherwise mix their messages or put back the
    // wrong handler.
    std::lock_guard<std::mutex> lock(gCompileMutex);
    gCaptured = &message;
    const ErrorHandlerFunc_t previous = SetErrorHandler(CaptureHandler);
    f = std::make_unique<TFormula>("form", text.c_str());
    SetErrorHandler(previous);
    gCaptured = nullptr;
  }
  // Parameters such as "[0]" do not count as dimensions, so a non-zero GetNdim means the text uses
  // x, y, z or t. Such a formula does compile, and therefore the explanation has to be supplied
  // here in place of a captured message.
  if (!f->IsValid() || f->GetNdim() != 0) {
    if (f->IsValid()) message = "the formula uses its own variables x, y, z or t, for which no values are given";
    std::string what = "The expression \"" + expression + "\" translates to \"" + text +
                       "\", which is not a valid selection: " + message;
    if (!hint.empty()) what += "; " + hint;
    throw cet::exception(category) << what << "\n";
  }
  return f;
}

// For whole, non-negative components below 100000 each one fills its own five decimal digits: (1,
// 2, 3) gives 30000200001, read as 3, 00002, 00001. The brackets fix the order of rounding, so
// regrouping the terms may change the last bits for fractional input.
double PackVector(double x, double y, double z) { return x + (y * 100000.0) + ((z * 100000.0) * 100000.0); }
double PackVector(const TVector3& v) { return PackVector(v.X(), v.Y(), v.Z()); }

namespace {
/// lo < x <= hi; a NaN fails (quiet comparisons: no invalid-operation flag).
bool InWindow(double x, double lo, double hi) { return std::isgreater(x, lo) && std::islessequal(x, hi); }
}  // namespace

// Every lower bound is positive, so a value of 0 or -1 fails its window just as a NaN does. For
// ncell, 35 fails and 135 passes.
bool PassesFilterPreselection(double ncell, double calE, double length2d, double fracmip) {
  return InWindow(ncell, 35, 135) && InWindow(calE, 0.5, 1.5) && InWindow(length2d, 45, 385) &&
         InWindow(fracmip, 0.15, 0.65);
}

// For half-width 700, half-height 750 and length 6000, the point (710, 0, 3000) has dx = -10, dy =
// 750 and dz = 3000, which gives -10. A point on a face gives 0.
double EdgeDistance(double x, double y, double z, double halfWidth, double halfHeight, double length) {
  const double dx = halfWidth - std::fabs(x), dy = halfHeight - std::fabs(y);
  // Folding z about the middle of the box yields z in the front half and length - z in the back
  // half, so one term covers both end faces and turns negative beyond either.
  const double dz = length / 2 - std::fabs(z - length / 2);
  // The smallest magnitude may belong to an axis on which the point is within bounds: in the same
  // box, (710, 0, 5) has dx = -10 but dz = 5 and returns -5.
  const double edge = std::min({std::fabs(dx), std::fabs(dy), std::fabs(dz)});
  return (std::isless(dx, 0.0) || std::isless(dy, 0.0) || std::isless(dz, 0.0)) ? -edge : edge;
}

// Only the higher end is tested against the box; the other end matters just for the comparison of
// x and y. A far track from (10, 700, 100) to (10, 600, 200) has its vertex inside and still
// fails, because x does not change.
bool VertexInFiducial(int detId, const TVector3& start, const TVector3& stop) {
  // The strict comparison hands equal heights to the stop: with start (10, 600, 100) and stop (20,
  // 600, 7000) the vertex is the stop, whose z lies beyond 6300.
  const TVector3& vtx = start.Y() > stop.Y() ? start : stop;
  double xMax = 0, yMax = 0, zMin = 0, zMax = 0;
  if (detId == 1 || detId == 3) {
    xMax = 115, yMax = 150, zMin = 50, zMax = 770;
  } else if (detId == 2) {
    xMax = 730, yMax = 730, zMin = 50, zMax = 6300;
  } else {
    throw cet::exception("Filter") << "Unknown detector (id " << detId << "): 0 && \"Unknown detector\"\n";
  }
  // Quiet comparisons: a NaN coordinate fails the box without raising the invalid flag.
  const bool inside = std::islessequal(std::fabs(vtx.X()), xMax) && std::islessequal(std::fabs(vtx.Y()), yMax) &&
                      std::islessequal(zMin, vtx.Z()) && std::islessequal(vtx.Z(), zMax);
  if (!inside) return false;
  // A NaN coordinate counts as different.
  return !(start.X() == stop.X()) && !(start.Y() == stop.Y());
}

// The order of exprVars is kept in fUsed, which is what ties Parameter(k) to "[k]". An unknown
// name throws here, so fUsed holds only valid slot numbers and the later reads need no check.
SliceValues::SliceValues(const std::vector<std::string>& exprVars) {
  fSlots.fill(std::numeric_limits<double>::quiet_NaN());
  for (const auto& v : exprVars) {
    const int i = SummaryNameIndex(v);
    if (i < 0) throw cet::exception("ZEVFilter") << "\"" << v << "\" is no name of the variable table\n";
    fUsed.push_back(i);
  }
}

// The cost grows with the names in use, not with the size of the table. Without this call a
// variable not set for the current slice would still show the previous slice's value.
void SliceValues::Reset() {
  const double nan = static_cast<double>(std::numeric_limits<float>::quiet_NaN());
  for (const int i : fUsed) fSlots[i] = nan;
}

// Any table name is accepted, whether the expression uses it or not, so a caller may set a whole
// group of variables without asking which are needed.
void SliceValues::Set(std::string_view name, double value) {
  const int i = SummaryNameIndex(name);
  if (i < 0) throw cet::exception("ZEVFilter") << "\"" << name << "\" is no name of the variable table\n";
  fSlots[i] = value;
}

// A table name outside the expression is not touched by Reset and so returns whatever was last
// set, or NaN if nothing was.
double SliceValues::Get(std::string_view name) const {
  const int i = SummaryNameIndex(name);
  if (i < 0) throw cet::exception("ZEVFilter") << "\"" << name << "\" is no name of the variable table\n";
  return fSlots[i];
}

}  // namespace filter

#include "EventDisplay/Style.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "TAttLine.h"

namespace evd {

namespace {

const std::map<int, const char*>& Names()
{
  static const std::map<int, const char*> names = {
      {11, "e^{-}"},         {-11, "e^{+}"},         {12, "#nu_{e}"},      {-12, "#bar{#nu}_{e}"},
      {13, "#mu"},           {-13, "#bar{#mu}"},     {14, "#nu_{#mu}"},    {-14, "#bar{#nu}_{#mu}"},
      {15, "#tau"},          {-15, "#bar{#tau}"},    {16, "#nu_{#tau}"},   {-16, "#bar{#nu}_{#tau}"},
      {22, "#gamma"},        {111, "#pi^{0}"},       {211, "#pi^{+}"},     {-211, "#pi^{-}"},
      {321, "K^{+}"},        {-321, "K^{-}"},        {130, "K^{0}_{L}"},   {310, "K^{0}_{S}"},
      {311, "K^{0}"},        {221, "#eta"},          {331, "#eta'"},       {2112, "n"},
      {-2112, "#bar{n}"},    {2212, "p"},            {-2212, "#bar{p}"},   {2224, "#Delta^{++}"},
      {3122, "#Lambda^{0}"}, {3222, "#Sigma^{+}"},   {-3222, "#Sigma^{-}"}};
  return names;
}

const Nucleus kNuclei[] = {
    {1000010020, 2, "H"},    {1000010030, 3, "H"},    {1000020030, 3, "He"},   {1000020040, 4, "He"},
    {1000040070, 7, "Be"},   {1000040080, 8, "Be"},   {1000040100, 10, "Be"},  {1000050090, 9, "B"},
    {1000050100, 10, "B"},   {1000050110, 11, "B"},   {1000060100, 10, "C"},   {1000060110, 11, "C"},
    {1000060120, 12, "C"},   {1000060130, 13, "C"},   {1000060140, 14, "C"},   {1000070140, 14, "N"},
    {1000080160, 16, "O"},   {1000100220, 22, "Ne"},  {1000110230, 23, "Na"},  {1000130270, 27, "Al"},
    {1000140280, 28, "Si"},  {1000140300, 30, "Si"},  {1000160340, 34, "S"},   {1000160360, 36, "S"},
    {1000170350, 35, "Cl"},  {1000170370, 37, "Cl"},  {1000180380, 38, "Ar"},  {1000200400, 40, "Ca"},
    {1000210480, 48, "Sc"},  {1000220480, 48, "Ti"},  {1000260560, 56, "Fe"},  {1000561370, 137, "Ba"}};

}  // namespace

const Nucleus* FindNucleus(int pdg)
{
  for (const Nucleus& n : kNuclei)
    if (n.code == pdg) return &n;
  return nullptr;
}

const char* Style::LatexName(int pdg)
{
  static char buffer[256];
  auto it = Names().find(pdg);
  if (it != Names().end()) return it->second;
  if (const Nucleus* n = FindNucleus(pdg)) {
    std::snprintf(buffer, sizeof buffer, "^{%d}%s", n->a, n->symbol);
    return buffer;
  }
  std::snprintf(buffer, sizeof buffer, "X_{%d}", pdg);
  return buffer;
}

int Style::ColorFromPDG(int pdg)
{
  switch (std::abs(pdg)) {
    case 11:
    case 12: return 632;
    case 13:
    case 14: return 600;
    case 211: return 613;
    default: break;
  }
  if (pdg == 22) return 399;
  if (pdg == 111) return 613;
  if (pdg == 2112 || pdg == 2212) return 619;
  return 1;
}

int Style::LineWidthFromPDG(int pdg) { return pdg == 2112 || pdg == 2212 ? 4 : 2; }

int Style::LineStyleFromPDG(int pdg)
{
  const int a = std::abs(pdg);
  if (a == 11 || a == 13 || a == 211 || pdg == 2212) return 1;
  if (a == 12 || a == 14 || pdg == 22 || pdg == 2112) return 3;
  if (pdg == 111) return 2;
  return 0;
}

void Style::FromPDG(TAttLine& line, int pdg)
{
  struct Look {
    int color, style, width;
  };
  Look look{920, 3, 1};
  switch (std::abs(pdg)) {
    case 11: look = {632, 1, 2}; break;
    case 12: look = {632, 3, 2}; break;
    case 13: look = {600, 1, 2}; break;
    case 14: look = {600, 3, 2}; break;
    case 211: look = {613, 1, 3}; break;
    default:
      if (pdg == 22) look = {399, 3, 2};
      else if (pdg == 111) look = {613, 2, 3};
      else if (pdg == 2112) look = {619, 3, 4};
      else if (pdg == 2212) look = {619, 1, 4};
  }
  line.SetLineColor(look.color);
  line.SetLineStyle(look.style);
  line.SetLineWidth(look.width);
}

}  // namespace evd

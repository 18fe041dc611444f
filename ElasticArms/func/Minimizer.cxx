#include "ElasticArms/func/Minimizer.h"

#include <cmath>

#include "TMinuit.h"
#include "TString.h"
#include "Utilities/func/Assert.h"

namespace earms {

namespace {

// MINUIT's objective has no user argument: the model reaches it through this pointer, set by
// Fit. Only one fit runs at a time (the event loop is single-threaded).
ElasticArms* gsArms = nullptr;

void gsFCN(Int_t&, Double_t*, Double_t& f, Double_t* p, Int_t)
{
  gsArms->SetVertex(p[0], p[1], p[2]);
  for (unsigned int a = 0; a < gsArms->fM; ++a) gsArms->SetArm(a, p[3 + 2 * a], p[4 + 2 * a]);
  f = gsArms->E();
}

}  // namespace

Minimizer::Minimizer(ElasticArms* arms)
  : fArms(arms), fNdim(2 * arms->fM + 3), fM(arms->fM), fVtxStep(10), fAngleStep(5 * M_PI / 180),
    fAnnealMax(50), fT0(0.1 * 0.1), fT1(36), fAnnealFrac(0.8), fP{}
{
  ONYX_ASSERT(arms->fM <= fMmax);
  SeedVertex(arms->fX0, arms->fY0, arms->fZ0);
  for (unsigned int a = 0; a < fM; ++a)
    SeedArm(a, std::acos(arms->fdZds[a]), std::atan2(arms->fdYds[a], arms->fdXds[a]));
}

void Minimizer::SeedVertex(double x, double y, double z)
{
  fP[0] = x;
  fP[1] = y;
  fP[2] = z;
  fArms->SetVertex(x, y, z);
}

void Minimizer::SeedArm(unsigned int a, double th, double ph)
{
  ONYX_ASSERT(a < fM);
  fP[3 + 2 * a] = th;
  fP[4 + 2 * a] = ph;
  fArms->SetArm(a, th, ph);
}

double Minimizer::Fit()
{
  TMinuit minuit;
  minuit.SetPrintLevel(-99);
  gsArms = fArms;
  minuit.SetFCN(gsFCN);
  Int_t ierr = 0;
  minuit.mnparm(0, "x0", fP[0], fVtxStep, 0, 0, ierr);
  minuit.mnparm(1, "y0", fP[1], fVtxStep, 0, 0, ierr);
  minuit.mnparm(2, "z0", fP[2], fVtxStep, 0, 0, ierr);
  for (unsigned int a = 0; a < fM; ++a) {
    minuit.mnparm(3 + 2 * a, TString::Format("th_%d", a), fP[3 + 2 * a], fAngleStep, 0, M_PI, ierr);
    minuit.mnparm(4 + 2 * a, TString::Format("ph_%d", a), fP[4 + 2 * a], fAngleStep, -M_PI, 3 * M_PI, ierr);
  }
  fArms->SetVertex(fP[0], fP[1], fP[2]);
  for (unsigned int a = 0; a < fM; ++a) fArms->SetArm(a, fP[3 + 2 * a], fP[4 + 2 * a]);
  fArms->UpdateMia();
  fArms->UpdateVia();
  fArms->UpdateDaa();

  fNMigrad = 0;
  double t = fT1;
  for (unsigned int itr = 0; itr < fAnnealMax; ++itr) {
    if (t < fT0) t = fT0;
    fArms->SetT(t);
    minuit.mnmigr();
    ++fNMigrad;
    t *= fAnnealFrac;
    if (t <= fT0) break;
  }

  for (unsigned int k = 0; k < fNdim; ++k) {
    double err = 0;
    minuit.GetParameter(static_cast<Int_t>(k), fP[k], err);
  }
  fArms->SetVertex(fP[0], fP[1], fP[2]);
  for (unsigned int a = 0; a < fM; ++a) fArms->SetArm(a, fP[3 + 2 * a], fP[4 + 2 * a]);
  return fArms->E();
}

}  // namespace earms

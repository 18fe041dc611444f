#include "nusimdata/SimulationBase/MCFlux.h"

#include <ostream>

namespace simb {

void MCFlux::Reset()
{
  const double kUnset = -9999.;
  frun = fevtno = 0;
  fndxdznea = fndydznea = fnenergyn = fnwtnear = kUnset;
  fndxdzfar = fndydzfar = fnenergyf = fnwtfar = kUnset;
  fnorig = fndecay = fntype = -9999;
  fvx = fvy = fvz = kUnset;
  fpdpx = fpdpy = fpdpz = kUnset;
  fppdxdz = fppdydz = fpppz = fppenergy = kUnset;
  fppmedium = fptype = -9999;
  fppvx = fppvy = fppvz = kUnset;
  fmuparpx = fmuparpy = fmuparpz = fmupare = kUnset;
  fnecm = fnimpwt = kUnset;
  fxpoint = fypoint = fzpoint = kUnset;
  ftvx = ftvy = ftvz = kUnset;
  ftpx = ftpy = ftpz = kUnset;
  ftptype = ftgen = ftgptype = -9999;
  ftgppx = ftgppy = ftgppz = kUnset;
  ftprivx = ftprivy = ftprivz = kUnset;
  fbeamx = fbeamy = fbeamz = kUnset;
  fbeampx = fbeampy = fbeampz = kUnset;
  fFluxType = kGenerator;
  fgenx = fgeny = fgenz = kUnset;
  fdk2gen = fgen2vtx = kUnset;
}

std::ostream& operator<<(std::ostream& o, const MCFlux& f)
{
  o << "run: " << f.frun << "\nevtno: " << f.fevtno << "\nndecay: " << f.fndecay << "\nntype: " << f.fntype
    << "\nvx: " << f.fvx << "\nvy: " << f.fvy << "\nvz: " << f.fvz << "\npdpx: " << f.fpdpx << "\npdpy: " << f.fpdpy
    << "\npdpz: " << f.fpdpz << "\nppdxdz: " << f.fppdxdz << "\nppdydz: " << f.fppdydz << "\npppz: " << f.fpppz
    << "\nppenergy: " << f.fppenergy << "\nppmedium: " << f.fppmedium << "\nptype: " << f.fptype
    << "\nppvx: " << f.fppvx << "\nppvy: " << f.fppvy << "\nppvz: " << f.fppvz << "\nnimpwt: " << f.fnimpwt
    << "\ntvx: " << f.ftvx << "\ntvy: " << f.ftvy << "\ntvz: " << f.ftvz << "\ntpx: " << f.ftpx
    << "\ntpy: " << f.ftpy << "\ntpz: " << f.ftpz << "\ntptype: " << f.ftptype << "\n";
  return o;
}

}  // namespace simb

#include "RecVarPID/func/RvpVariables.h"

#include "RecVarPID/func/SliceVariables.h"

namespace rvp {

const std::array<const char*, 15> kRvpInputNames = {
  "_ncells",        "_energy",       "_ltrack",       "_ltrack_ncells_ratio", "_fmip",
  "_nmip",          "_efrac_20planes", "_efrac_slide2", "_efrac_slide6",      "_efrac_2sigma",
  "_nprongs",       "_ebalance",     "_nprongs2D",    "_ebalance2D",          "_eiso_3"};

std::array<float, 15> ComputeRvpInputs(const RvpSlice& s) { return RvpInputs(s, ComputeSliceVariables(s)); }

}  // namespace rvp

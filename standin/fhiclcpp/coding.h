#ifndef fhiclcpp_coding_h
#define fhiclcpp_coding_h
// Conversions between C++ values and stored FHiCL values live with fhicl::ParameterSet.
#include "fhiclcpp/ParameterSet.h"
#endif

#ifndef fhiclcpp_fwd_h
#define fhiclcpp_fwd_h
namespace fhicl {
class ParameterSet;
class ParameterSetID;
} // namespace fhicl
#endif

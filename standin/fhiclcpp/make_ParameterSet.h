#ifndef fhiclcpp_make_ParameterSet_h
#define fhiclcpp_make_ParameterSet_h
// Entry points that turn FHiCL text or files into a fhicl::ParameterSet.

#include "fhiclcpp/ParameterSet.h"

#include <string>

namespace cet {
class filepath_maker;
}

namespace fhicl {

/// Parses FHiCL text into `ps` (includes are looked up on FHICL_FILE_PATH; errors name
/// "<string>" as the file). Throws fhicl::exception.
void make_ParameterSet(std::string const& config_string, ParameterSet& ps);

/// Parses the file `filename` as `maker` resolves it; `maker` also resolves every #include.
/// Throws fhicl::exception (parse_error for bad text, missing files and include cycles).
void make_ParameterSet(std::string const& filename, cet::filepath_maker& maker, ParameterSet& ps);

/// Parses FHiCL text whose errors are reported against `sourceName`; includes go through `maker`.
ParameterSet parse_document(std::string const& text, std::string const& sourceName, cet::filepath_maker& maker);

} // namespace fhicl

#endif

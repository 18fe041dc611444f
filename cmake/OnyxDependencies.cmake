# The Debian packages the project builds on, as imported targets (Onyx::<name>).
# scripts/install-deps.sh installs every one of them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS program_options)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

pkg_check_modules(ONYX_DEP_GSL REQUIRED IMPORTED_TARGET gsl)
pkg_check_modules(ONYX_DEP_EIGEN REQUIRED IMPORTED_TARGET eigen3)
pkg_check_modules(ONYX_DEP_XERCES REQUIRED IMPORTED_TARGET xerces-c)
pkg_check_modules(ONYX_DEP_FANN REQUIRED IMPORTED_TARGET fann)
pkg_check_modules(ONYX_DEP_PQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(ONYX_DEP_LOG4CPP REQUIRED IMPORTED_TARGET log4cpp)
pkg_check_modules(ONYX_DEP_ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(ONYX_DEP_LZ4 REQUIRED IMPORTED_TARGET liblz4)
pkg_check_modules(ONYX_DEP_LZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(ONYX_DEP_XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(ONYX_DEP_DEFLATE REQUIRED IMPORTED_TARGET libdeflate)

find_library(ONYX_CLHEP_LIBRARY NAMES CLHEP REQUIRED)
find_path(ONYX_CLHEP_INCLUDE CLHEP/Random/RandomEngine.h REQUIRED)

function(_onyx_alias name target)
  add_library(Onyx::${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(Onyx::${name} INTERFACE ${target})
endfunction()

_onyx_alias(GSL PkgConfig::ONYX_DEP_GSL)
_onyx_alias(Eigen PkgConfig::ONYX_DEP_EIGEN)
_onyx_alias(XercesC PkgConfig::ONYX_DEP_XERCES)
_onyx_alias(FANN PkgConfig::ONYX_DEP_FANN)
_onyx_alias(PQ PkgConfig::ONYX_DEP_PQ)
_onyx_alias(log4cpp PkgConfig::ONYX_DEP_LOG4CPP)
_onyx_alias(zstd PkgConfig::ONYX_DEP_ZSTD)
_onyx_alias(lz4 PkgConfig::ONYX_DEP_LZ4)
_onyx_alias(lzma PkgConfig::ONYX_DEP_LZMA)
_onyx_alias(xxhash PkgConfig::ONYX_DEP_XXHASH)
_onyx_alias(deflate PkgConfig::ONYX_DEP_DEFLATE)
_onyx_alias(zlib ZLIB::ZLIB)
_onyx_alias(Boost "Boost::headers;Boost::program_options")

add_library(Onyx::CLHEP INTERFACE IMPORTED GLOBAL)
target_link_libraries(Onyx::CLHEP INTERFACE "${ONYX_CLHEP_LIBRARY}")
target_include_directories(Onyx::CLHEP SYSTEM INTERFACE "${ONYX_CLHEP_INCLUDE}")

# FANN in double precision (libdoublefann): networks saved and loaded with double weights.
# A source file includes either fann.h (Onyx::FANN) or doublefann.h, never both.
find_library(ONYX_DOUBLEFANN_LIBRARY NAMES doublefann REQUIRED)
add_library(Onyx::DoubleFANN INTERFACE IMPORTED GLOBAL)
target_link_libraries(Onyx::DoubleFANN INTERFACE "${ONYX_DOUBLEFANN_LIBRARY}" m)

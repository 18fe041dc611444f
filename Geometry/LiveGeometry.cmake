# The live-geometry service geo::LiveGeometry (docs/live-geometry.md). It reads the run-history
# and bad-channel services, whose directories come after this one: defined once every directory
# has been added.
set(ONYX_LIVE_GEOMETRY_DIR "${CMAKE_CURRENT_SOURCE_DIR}" CACHE INTERNAL "")
function(onyx_live_geometry)
  if(NOT TARGET art_framework OR NOT TARGET dead_pixel_service OR NOT TARGET operations_ledger_service
     OR NOT TARGET detector_layout_service)
    message(STATUS "LiveGeometry not built: the framework or a service it reads is missing")
    return()
  endif()
  set(_d "${ONYX_LIVE_GEOMETRY_DIR}")
  onyx_plugin(active_volume_service KIND service TYPE LiveGeometry
              SOURCES ${_d}/LiveGeometry_service.cc ${_d}/LiveGeometryQueries.cxx
              LIBRARIES detector_layout_service dead_pixel_service operations_ledger_service
                        electronics_address_map adc_samples art_framework)
  onyx_test(test_active_volume_service SOURCES ${_d}/test/LiveGeometry_test.cc
            LIBRARIES active_volume_service)
  add_dependencies(test_active_volume_service detector_gdml_files)
  onyx_benchmark(bench_active_volume_service SOURCES ${_d}/test/LiveGeometry_bench.cc
                 LIBRARIES active_volume_service)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL onyx_live_geometry)

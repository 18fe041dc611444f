# The electron-identification record and its producer (module type NueSel); included by
# CMakeLists.txt so the builder's list stays as it is.
onyx_test(test_cascade_eid SOURCES test/EID_test.cc LIBRARIES cascade_objects root_tree root_io)
target_compile_definitions(test_cascade_eid PRIVATE ART_NO_PLUGIN_ENTRY_POINTS)

# The per-slice condensation of shower records into the record (framework-free) and its producer.
onyx_library(cascade_electron_selection SOURCES func/ElectronSelection.cxx
  LIBRARIES cascade_objects root_hist root_core)
onyx_test(test_cascade_electron_selection SOURCES test/ElectronSelection_test.cc
  LIBRARIES cascade_electron_selection root_hist)
target_compile_definitions(test_cascade_electron_selection PRIVATE ART_NO_PLUGIN_ENTRY_POINTS)
if(TARGET art_framework)
  onyx_plugin(electron_score_producer KIND module TYPE NueSel SOURCES NueSel_module.cc
    LIBRARIES cascade_electron_selection cascade_objects signal_calibration_service event_objects detector_layout_service
              shared_math_toolbox root_hist root_io root_tree root_mlp art_framework messagefacility fhiclcpp cetlib)
  # The training sample of its event network (ShowerLID/training/make_lid_networks.sh trains it).
  onyx_plugin(electron_score_sample KIND module TYPE EIDAnnSampleWriter SOURCES EIDAnnSampleWriter_module.cc
    LIBRARIES cascade_objects truth_lookup_service shared_math_toolbox root_tree root_io event_objects
              art_framework fhiclcpp cetlib)
endif()

# The reweighting files of the electron identification, made at build time in weights/.
onyx_program(make_oscillation_reweight SOURCES func/make_oscillation_reweight.cxx LIBRARIES genie_helper root_hist root_io)
set(_rw_fd "${CMAKE_BINARY_DIR}/weights/extrahist_fd.root")
set(_rw_rozi "${CMAKE_BINARY_DIR}/weights/extrahist_rozi.root")
add_custom_command(OUTPUT "${_rw_fd}" "${_rw_rozi}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/weights"
  COMMAND make_oscillation_reweight --output "${_rw_fd}"
  COMMAND make_oscillation_reweight --output "${_rw_rozi}" --near
  DEPENDS make_oscillation_reweight
  COMMENT "Making the electron identification's reweighting files in weights/" VERBATIM)
add_custom_target(electron_id_reweight_files ALL DEPENDS "${_rw_fd}" "${_rw_rozi}")

# NueSel jobs on fixture events with planted vertices and prongs after the shower builder; the
# records read back through the slices; a bad detector and a data-file prefix left unexpanded.
if(TARGET art_framework)
  onyx_plugin(cascade_test_EIDCheck KIND module TYPE EIDCheck SOURCES test/plugins/EIDCheck_module.cc
    LIBRARIES cascade_objects event_objects art_framework fhiclcpp cetlib)
  set(_eid_jobs "${CMAKE_CURRENT_BINARY_DIR}/eid_jobs")
  file(MAKE_DIRECTORY "${_eid_jobs}")
  foreach(_c nuesel_chain:0 nuesel_one_shower:0 nuesel_no_shower:0 nuesel_filtered:0 clustermerge_slices:0 nuesel_bad_detector:65 nuesel_missing_file:65
         nuesel_missing_network:65)
    string(REPLACE ":" ";" _c "${_c}")
    list(GET _c 0 _name)
    list(GET _c 1 _status)
    onyx_command_test(recoqwshower_${_name}
      COMMAND sh ${CMAKE_SOURCE_DIR}/MCCheater/test/jobs/run_expect.sh ${_status}
              ${CMAKE_CURRENT_SOURCE_DIR}/test/jobs/${_name}.expect $<TARGET_FILE:art> -c test/jobs/${_name}.fcl
      WORKING_DIRECTORY "${_eid_jobs}"
      ENVIRONMENT "FHICL_FILE_PATH=${CMAKE_CURRENT_SOURCE_DIR}:${CMAKE_SOURCE_DIR}/job:${CMAKE_SOURCE_DIR}:.")
  endforeach()
endif()
# JSROOT reads the study tree of the filtered-slice job: one entry per processed slice, the
# no-shower entries at their reset values.
if(TARGET art_framework)
  set_tests_properties(recoqwshower_nuesel_filtered PROPERTIES FIXTURES_SETUP nuesel_study_tree)
  get_filename_component(_jsroot_eid "${CMAKE_SOURCE_DIR}/.deps/node/node_modules/jsroot" ABSOLUTE)
  onyx_command_test(recoqwshower_nuesel_jsroot
    COMMAND node "${CMAKE_SOURCE_DIR}/standin/root/io/test/jsroot/verify.mjs" nuesel_filtered_hist.root
            "${CMAKE_CURRENT_SOURCE_DIR}/test/jsroot/nuesel_filtered.expect.json"
    WORKING_DIRECTORY "${_eid_jobs}" ENVIRONMENT "JSROOT_DIR=${_jsroot_eid}" FIXTURES_REQUIRED nuesel_study_tree
    LABELS jsroot)
endif()

# The two-view cluster merger (module type QWClusterMerge) and its framework-free merge.
onyx_library(cascade_cluster_merge SOURCES func/ClusterMerge.cxx LIBRARIES detector_layout root_core)
onyx_test(test_cascade_cluster_merge SOURCES test/ClusterMerge_test.cc LIBRARIES cascade_cluster_merge)
if(TARGET art_framework)
  onyx_plugin(cascade_group_joiner KIND module TYPE QWClusterMerge SOURCES QWClusterMerge_module.cc
    LIBRARIES cascade_cluster_merge event_objects detector_layout_service shared_math_toolbox root_hist root_tree
              art_framework fhiclcpp)
endif()

onyx_benchmark(electron_id_bench SOURCES bench/ElectronIdBench.cc LIBRARIES cascade_electron_selection cascade_cluster_merge)

# The detector cut to its first diblocks (ResizeDetector).
onyx_plugin(volume_crop_producer KIND module TYPE ResizeDetector SOURCES ResizeDetector_module.cc
  LIBRARIES detector_layout_service electronics_address_map adc_samples root_hist art_framework fhiclcpp)
onyx_test(test_volume_crop_producer SOURCES test/ResizeDetector_test.cc
  LIBRARIES volume_crop_producer adc_samples root_io root_hist)
target_compile_definitions(test_volume_crop_producer PRIVATE ART_NO_PLUGIN_ENTRY_POINTS)
add_dependencies(test_volume_crop_producer detector_gdml_files)

# Particle deposits per eve (ParticleCorrections).
onyx_plugin(loss_adjust_study KIND module TYPE ParticleCorrections SOURCES ParticleCorrections_module.cc
  LIBRARIES truth_lookup_service truth_records root_hist art_framework fhiclcpp)
onyx_test(test_loss_adjust_study SOURCES test/ParticleCorrections_test.cc
  LIBRARIES loss_adjust_study truth_test_BackTrackerRebuild truth_lookup_service truth_records nusimdata root_io root_hist)
target_compile_definitions(test_loss_adjust_study PRIVATE ART_NO_PLUGIN_ENTRY_POINTS)
add_dependencies(test_loss_adjust_study detector_gdml_files)

# Particle correction check (TestParticleCorrections) and the curve tool that makes its
# "pcorr_curves.root" from a ParticleCorrections histogram file.
onyx_plugin(loss_adjust_check KIND module TYPE TestParticleCorrections SOURCES TestParticleCorrections_module.cc
  LIBRARIES truth_lookup_service truth_records signal_calibration_service event_objects cell_signal_objects
            root_io root_hist art_framework fhiclcpp)
onyx_program(pcorr_curves_maker SOURCES tools/pcorr_curves_maker.cc LIBRARIES root_io root_hist)
onyx_test(test_loss_adjust_check SOURCES test/TestParticleCorrections_test.cc
  LIBRARIES loss_adjust_check loss_adjust_study truth_test_BackTrackerRebuild truth_lookup_service truth_records
            sim_fixture_StraightGen sim_fixture_StraightDeposits sim_fixture_StraightPhotons sim_fixture_StraightHits
            sim_fixture_TruthSlicer signal_calibration_service nusimdata event_objects root_io root_hist)
target_compile_definitions(test_loss_adjust_check PRIVATE ART_NO_PLUGIN_ENTRY_POINTS)
add_dependencies(test_loss_adjust_check detector_gdml_files pcorr_curves_maker)
target_compile_definitions(test_loss_adjust_check PRIVATE
  "PCORR_CURVES_MAKER=\"$<TARGET_FILE:pcorr_curves_maker>\"")

# Neutral-pion mass study (Pelk::Mpi0): the classifier file is read from the working directory;
# the test links the bootstrap file there.
onyx_plugin(neutral_pion_mass_study KIND module TYPE Mpi0 SOURCES Mpi0_module.cc
  LIBRARIES constants_study_toolbox variable_score_fill variable_score_inputs signal_calibration_service
            truth_lookup_service truth_records event_objects root_tmva root_tree root_hist art_framework fhiclcpp)
onyx_test(test_neutral_pion_mass_study SOURCES test/Mpi0_test.cc
  LIBRARIES neutral_pion_mass_study truth_test_BackTrackerRebuild truth_lookup_service truth_records nusimdata
            sim_fixture_StraightGen sim_fixture_StraightDeposits sim_fixture_StraightPhotons sim_fixture_StraightHits
            sim_fixture_TruthSlicer sim_fixture_TruthTrackMaker sim_fixture_TruthProngMaker
            event_objects root_io root_tree root_hist)
target_compile_definitions(test_neutral_pion_mass_study PRIVATE ART_NO_PLUGIN_ENTRY_POINTS
  "PI0_BDT_FILE=\"${CMAKE_BINARY_DIR}/weights/pi0BDT_20130114.weights.xml\"")
add_dependencies(test_neutral_pion_mass_study detector_gdml_files bootstrap_weights)
if(ONYX_SANITIZE)
  target_compile_definitions(test_neutral_pion_mass_study PRIVATE ONYX_SANITIZE_BUILD)  # fewer fixture events
endif()

# The classifier's training on small fixture samples into the test's own directory (the shared
# weights/ keeps the bootstrap file): its test ROC area must reach 0.7 and the trained file book.
if(TARGET art AND TARGET mva_train)
  if(ONYX_SANITIZE)
    set(_pi0_train -n 150 -m 20 -r 0.7)
    set(_pi0_env ASAN_OPTIONS=detect_leaks=0:intercept_tls_get_addr=0)
  else()
    set(_pi0_train -n 300 -m 50 -r 0.7)
    set(_pi0_env)
  endif()
  string(REPLACE ";" " " _pi0_train "${_pi0_train}")
  set(_pi0_dir "${CMAKE_CURRENT_BINARY_DIR}/pi0_training")
  onyx_command_test(neutral_pion_bdt_training
    COMMAND sh -c "rm -rf '${_pi0_dir}' && mkdir -p '${_pi0_dir}' && cp '${CMAKE_BINARY_DIR}/weights/pi0BDT_20130114.weights.xml' '${_pi0_dir}/' && ${CMAKE_COMMAND} -E env ONYX_BUILD_DIR=${CMAKE_BINARY_DIR} ${_pi0_env} bash '${CMAKE_CURRENT_SOURCE_DIR}/scripts/train-pi0-bdt.sh' ${_pi0_train} -o '${_pi0_dir}'")
endif()

# JSROOT reads the study's counted arrays from the file the unit test leaves behind.
set(_mpi0_jsroot "${CMAKE_CURRENT_BINARY_DIR}/mpi0_jsroot")
target_compile_definitions(test_neutral_pion_mass_study PRIVATE "MPI0_JSROOT_DIR=\"${_mpi0_jsroot}\"")
set_tests_properties(test_neutral_pion_mass_study PROPERTIES FIXTURES_SETUP mpi0_file)
get_filename_component(_jsroot_dir "${CMAKE_SOURCE_DIR}/.deps/node/node_modules/jsroot" ABSOLUTE)
file(MAKE_DIRECTORY "${_mpi0_jsroot}")
onyx_command_test(neutral_pion_mass_jsroot
  COMMAND node "${CMAKE_SOURCE_DIR}/standin/root/io/test/jsroot/verify.mjs" mpi0.root
          "${CMAKE_CURRENT_SOURCE_DIR}/test/jsroot_mpi0.expect.json"
  WORKING_DIRECTORY "${_mpi0_jsroot}" ENVIRONMENT "JSROOT_DIR=${_jsroot_dir}"
  FIXTURES_REQUIRED mpi0_file LABELS jsroot)

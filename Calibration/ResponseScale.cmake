# Response and scale studies of the detector calibration (docs/calibration.md): the energy-loss
# toolbox and its data files, the drift, photo-electron, efficiency, scale and outlier modules,
# the through-going selection, and the programs that turn attenuation fits into pages and files.

# energy_loss_tables: muon energy loss, loss against distance from the stop, threshold terms and
# the MEU peak fit shared by the scale analyzer and its writer.
onyx_library(energy_loss_tables
  SOURCES func/BetheBloch.cxx func/EnergyLossVsDistance.cxx func/ThresholdCorrMap.cxx func/MEUFit.cxx
  LIBRARIES daq_conventions root_hist root_tree root_io cetlib)

# The toolbox's data files, written at build time under <build>/Calibration/ (on FW_SEARCH_PATH).
onyx_program(calib_energy_loss_data SOURCES tools/EnergyLossData.cc LIBRARIES energy_loss_tables)
set(_eloss_out "${CMAKE_BINARY_DIR}/Calibration/func/muonloss_221.dat"
    "${CMAKE_BINARY_DIR}/Calibration/thresh_fits_nd.root" "${CMAKE_BINARY_DIR}/Calibration/thresh_fits_fd.root")
add_custom_command(OUTPUT ${_eloss_out}
  COMMAND $<TARGET_FILE:calib_energy_loss_data> "${CMAKE_BINARY_DIR}"
  DEPENDS calib_energy_loss_data COMMENT "Writing the energy-loss data files" VERBATIM)
add_custom_target(energy_loss_data_files ALL DEPENDS ${_eloss_out})

# The studies' framework-free rules (truncated mean, through-going ends and table, crossing
# geometry, fit status, outlier report).
onyx_library(response_study_algs SOURCES func/ResponseAlgs.cxx LIBRARIES daq_conventions root_core)

set(_resp_common response_study_algs energy_loss_tables constants_study_records event_objects cell_signal_objects
    detector_layout_service detector_layout electronics_address_map art_framework messagefacility cetlib fhiclcpp)
onyx_plugin(crossing_path_gate KIND module TYPE ThroughgoingSelection SOURCES ThroughgoingSelection_module.cc
  LIBRARIES decay_electron_objects truth_lookup_service truth_records ${_resp_common})
onyx_plugin(overall_scale_study KIND module TYPE AbsCalib SOURCES AbsCalib_module.cc
  LIBRARIES root_products root_hist ${_resp_common})
onyx_plugin(odd_channel_gate KIND module TYPE FindOutliers SOURCES FindOutliers_module.cc
  LIBRARIES signal_calibration_service root_hist ${_resp_common})
onyx_plugin(gain_wander_producer KIND module TYPE DriftResponseCalc SOURCES DriftResponseCalc_module.cc
  LIBRARIES signal_calibration_service root_hist ${_resp_common})
onyx_plugin(light_yield_study KIND module TYPE PEResponse SOURCES PEResponse_module.cc
  LIBRARIES dead_pixel_service operations_ledger exposure_records root_hist root_tree ${_resp_common})
# The live-geometry service is defined at the end of the configure step (Geometry/LiveGeometry.cmake).
onyx_library(hit_efficiency_cells SOURCES func/EfficiencyCells.cxx
  LIBRARIES response_study_algs event_objects detector_layout)
onyx_plugin(signal_yield_study KIND module TYPE HitEfficiency SOURCES HitEfficiency_module.cc
  LIBRARIES hit_efficiency_cells active_volume_service root_hist ${_resp_common})
onyx_plugin(muon_dedx_producer KIND module TYPE MuonDEdx SOURCES MuonDEdx_module.cc
  LIBRARIES signal_calibration_service decay_electron_objects root_products root_hist ${_resp_common})
onyx_plugin(drift_table_writer KIND module TYPE DriftTableWriter SOURCES DriftTableWriter_module.cc
  LIBRARIES conditions_table_client ${_resp_common})
onyx_program(abs_scale_writer SOURCES tools/abs_scale_writer.cc LIBRARIES energy_loss_tables root_hist root_io)

# The two programs on attenuation-fit constants in CSV form.
onyx_library(attenuation_fit_rows SOURCES func/FitTable.cxx LIBRARIES table_access_core)
onyx_program(constants_report_html SOURCES web/constants_report_html.cc
  LIBRARIES attenuation_fit_rows response_study_algs)
onyx_program(curve_table_picker SOURCES utils/curve_table_picker.cc LIBRARIES attenuation_fit_rows response_study_algs)

# atten_fit: attenuation constants from the photo-electron response tree.
onyx_library(attenuation_fit SOURCES func/AttenFit.cxx LIBRARIES constants_cache root_hist)
onyx_program(atten_fit SOURCES tools/atten_fit.cc LIBRARIES attenuation_fit detector_layout root_tree root_io fhiclcpp)

onyx_test(test_energy_loss_tables SOURCES test/EnergyLoss_test.cc LIBRARIES energy_loss_tables)
add_dependencies(test_energy_loss_tables energy_loss_data_files)

# The calibration plug-ins carry the toolbox for studies run inside their jobs.
foreach(_p path_signal_sampler light_guide_study clock_offset_producer readout_crate_clock_gate dcm_pair_summary)
  target_link_libraries(${_p} PUBLIC energy_loss_tables)
endforeach()

# The two programs as a table of cases (usage, detector, failed loads without output, skipped
# rows, codes, the exact status-page bytes, the picked rows).
onyx_command_test(test_attenuation_fit_programs
  COMMAND bash ${CMAKE_SOURCE_DIR}/Database/test/check_cases.sh ${CMAKE_CURRENT_SOURCE_DIR}/test/programs/programs.cases
  ENVIRONMENT "HTML=$<TARGET_FILE:constants_report_html>" "PICKER=$<TARGET_FILE:curve_table_picker>"
              "FIXTURES=${CMAKE_CURRENT_SOURCE_DIR}/test/programs")

onyx_test(test_response_study_algs SOURCES test/ResponseAlgs_test.cc LIBRARIES response_study_algs)
onyx_test(test_attenuation_fit SOURCES test/AttenFit_test.cc LIBRARIES attenuation_fit)

onyx_test(test_response_studies SOURCES test/ResponseStudies_test.cc
  LIBRARIES crossing_path_gate overall_scale_study odd_channel_gate gain_wander_producer light_yield_study
            muon_dedx_producer
            signal_yield_study truth_lookup_service dead_pixel_service operations_ledger_service active_volume_service
            decay_electron_objects root_io root_tree ${_resp_common})
target_compile_definitions(test_response_studies PRIVATE ART_NO_PLUGIN_ENTRY_POINTS
  ABS_SCALE_WRITER="$<TARGET_FILE:abs_scale_writer>")
add_dependencies(test_response_studies abs_scale_writer)
add_dependencies(test_response_studies detector_gdml_files calibration_data_files)

# Constants loop on fixtures, pass A: attenuated Poisson photo-electrons of fixture cosmic muons
# -> the response tree -> atten_fit; each view's fitted lambda against the fixture's. Fewer events
# under the sanitizers.
if(TARGET art_RootOutput)
  set(_loop_a "${CMAKE_CURRENT_BINARY_DIR}/loop_response/pass_a")
  file(MAKE_DIRECTORY "${_loop_a}")
  if(ONYX_SANITIZE)
    set(_loop_a_events 150)
  else()
    set(_loop_a_events 300)
  endif()
  onyx_job_test(calib_response_loop_a_job CONFIG test/loop_response/pass_a.fcl ARGS -n ${_loop_a_events}
    WORKING_DIRECTORY "${_loop_a}" FIXTURES_SETUP calib_response_loop_a)
  onyx_command_test(calib_response_loop_a_fit
    COMMAND bash -c "$<TARGET_FILE:atten_fit> mc --gdml ${CMAKE_BINARY_DIR}/Geometry/gdml/fardet-2013.gdml --consts atten_consts_mc.csv --points atten_points_mc.csv --pool --min-hits 1000 pass_a_hist.root > fit.txt && cat fit.txt && python3 ${CMAKE_CURRENT_SOURCE_DIR}/test/loop_response/check_lambda.py fit.txt 350 450"
    WORKING_DIRECTORY "${_loop_a}" FIXTURES_REQUIRED calib_response_loop_a FIXTURES_SETUP calib_response_loop_a_fit)
  # atten_fit's bad input and data mode, as a table of cases.
  onyx_command_test(calib_response_atten_fit_cases
    COMMAND bash ${CMAKE_SOURCE_DIR}/Database/test/check_cases.sh ${CMAKE_CURRENT_SOURCE_DIR}/test/programs/atten_fit.cases
    ENVIRONMENT "ATTEN_FIT=$<TARGET_FILE:atten_fit>" "HITS=${_loop_a}/pass_a_hist.root"
                "GDML_DIR=${CMAKE_BINARY_DIR}/Geometry/gdml"
    FIXTURES_REQUIRED calib_response_loop_a)
  # The data form on muons started in a 40 cm stretch of z (per-channel curves), and the status
  # page and the good-fit picker on its output. Fewer events and hits per curve under the sanitizers.
  set(_data_form "${CMAKE_CURRENT_BINARY_DIR}/loop_response/data_form")
  file(MAKE_DIRECTORY "${_data_form}")
  if(ONYX_SANITIZE)
    set(_data_form_run 300 25 50)
  else()
    set(_data_form_run 600 50 100)
  endif()
  list(GET _data_form_run 0 _data_form_events)
  onyx_job_test(calib_response_data_form_job CONFIG test/loop_response/data_form.fcl ARGS -n ${_data_form_events}
    WORKING_DIRECTORY "${_data_form}" FIXTURES_SETUP calib_response_data_form)
  list(GET _data_form_run 1 _data_form_min_hits)
  list(GET _data_form_run 2 _data_form_min_channels)
  onyx_command_test(calib_response_data_form_programs
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test/loop_response/check_data_form.sh $<TARGET_FILE:atten_fit>
            $<TARGET_FILE:constants_report_html> $<TARGET_FILE:curve_table_picker>
            ${CMAKE_BINARY_DIR}/Geometry/gdml/fardet-2013.gdml data_form_hist.root
            ${CMAKE_CURRENT_SOURCE_DIR}/test/programs/check_states.py ${_data_form_min_hits} ${_data_form_min_channels}
    WORKING_DIRECTORY "${_data_form}" FIXTURES_REQUIRED calib_response_data_form)
  # JSROOT, an independent reader, decodes the response tree row by row.
  get_filename_component(_jsroot_dir "${CMAKE_SOURCE_DIR}/.deps/node/node_modules/jsroot" ABSOLUTE)
  onyx_command_test(calib_response_hit_tree_jsroot
    COMMAND node "${CMAKE_CURRENT_SOURCE_DIR}/test/jsroot_hit_tree.mjs" pass_a_hist.root
    WORKING_DIRECTORY "${_loop_a}" ENVIRONMENT "JSROOT_DIR=${_jsroot_dir}"
    FIXTURES_REQUIRED calib_response_loop_a LABELS jsroot)
  # Pass B: the calibrator on pass A's curves; the writer's MEU against AbsCalib's, the true MEU
  # against the fixture's 2 MeV/cm.
  set(_loop_b "${CMAKE_CURRENT_BINARY_DIR}/loop_response/pass_b")
  file(MAKE_DIRECTORY "${_loop_b}")
  file(WRITE "${_loop_b}/pass_b_job.fcl"
    "#include \"Calibration/test/loop_response/pass_b.fcl\"\n"
    "services.Calibrator.MCTables.AttenConstsCSV: \"${_loop_a}/atten_consts_mc.csv\"\n"
    "services.Calibrator.MCTables.AttenPointsCSV: \"${_loop_a}/atten_points_mc.csv\"\n")
  onyx_command_test(calib_response_loop_b
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test/loop_response/run_pass_b.sh $<TARGET_FILE:art>
            $<TARGET_FILE:abs_scale_writer> ${_loop_a_events} ${CMAKE_CURRENT_SOURCE_DIR}/test/loop_response/check_meu.py
    WORKING_DIRECTORY "${_loop_b}" FIXTURES_REQUIRED calib_response_loop_a_fit FIXTURES_SETUP calib_response_loop_b)
  # The hit-efficiency figure against the Poisson prediction.
  onyx_plugin(calib_test_EfficiencyFigureCheck KIND module TYPE EfficiencyFigureCheck
    SOURCES test/EfficiencyFigureCheck_module.cc LIBRARIES hit_efficiency_cells active_volume_service ${_resp_common})
  set(_eff "${CMAKE_CURRENT_BINARY_DIR}/loop_response/efficiency")
  file(MAKE_DIRECTORY "${_eff}")
  if(ONYX_SANITIZE)
    set(_eff_events 800)
  else()
    set(_eff_events 1600)
  endif()
  onyx_job_test(calib_response_efficiency_figure CONFIG test/loop_response/efficiency.fcl ARGS -n ${_eff_events}
    WORKING_DIRECTORY "${_eff}")
  # Pass C: pass A's curves and pass B's scale on new events.
  onyx_plugin(calib_test_ScaleFlatnessCheck KIND module TYPE ScaleFlatnessCheck SOURCES test/ScaleFlatnessCheck_module.cc
    LIBRARIES energy_loss_tables signal_calibration_service ${_resp_common})
  # The closure of fitted constants on through-going muons (Calibration/scripts/make-sim-constants.sh).
  onyx_plugin(calib_test_ConstantsClosure KIND module TYPE ConstantsClosure SOURCES test/ConstantsClosure_module.cc
    LIBRARIES energy_loss_tables signal_calibration_service ${_resp_common})
  set(_loop_c "${CMAKE_CURRENT_BINARY_DIR}/loop_response/pass_c")
  file(MAKE_DIRECTORY "${_loop_c}")
  file(WRITE "${_loop_c}/pass_c_job.fcl"
    "#include \"Calibration/test/loop_response/pass_c.fcl\"\n"
    "services.Calibrator.MCTables.AttenConstsCSV: \"${_loop_a}/atten_consts_mc.csv\"\n"
    "services.Calibrator.MCTables.AttenPointsCSV: \"${_loop_a}/atten_points_mc.csv\"\n"
    "services.Calibrator.MCTables.AbsConstsCSV: \"${_loop_b}/abs_consts.csv\"\n")
  onyx_job_test(calib_response_loop_c CONFIG "${_loop_c}/pass_c_job.fcl" ARGS -n ${_loop_a_events}
    WORKING_DIRECTORY "${_loop_c}" FIXTURES_REQUIRED calib_response_loop_b)
endif()

# Drift loop on fixtures: 0.9 of the gain on diblock 2's boards in run 2, recovered per board by
# the drift producer's run records (the check module prints the figures).
if(TARGET art_RootOutput)
  onyx_plugin(calib_test_DriftRatioCheck KIND module TYPE DriftRatioCheck SOURCES test/DriftRatioCheck_module.cc
    LIBRARIES ${_resp_common})
  set(_drift_loop "${CMAKE_CURRENT_BINARY_DIR}/loop_response/drift")
  file(MAKE_DIRECTORY "${_drift_loop}")
  onyx_job_test(calib_response_drift_loop CONFIG test/loop_response/drift.fcl WORKING_DIRECTORY "${_drift_loop}"
    FIXTURES_SETUP calib_drift_records)
  # The constants writer on the test server: runs 1 and 2 cleared first, then written once; a
  # second writer job finds them stored and adds nothing.
  include(${CMAKE_SOURCE_DIR}/Database/test/ConditionsServer.cmake)
  onyx_command_test(calib_response_drift_table_reset
    COMMAND psql -X -q -v ON_ERROR_STOP=1
      -c "CREATE TABLE IF NOT EXISTS \"FarDet\".driftconstants (detector text, release text, minrun int, maxrun int, plane int, cell int, driftconst real)"
      -c "DELETE FROM \"FarDet\".driftconstants WHERE detector = 'fd' AND minrun IN (1, 2)"
    FIXTURES_REQUIRED conditions_pg FIXTURES_SETUP calib_drift_table_clean ENVIRONMENT ${ONYX_CONDITIONS_PG_ENV}
    RESOURCE_LOCK fardet_driftconstants)
  # The cache test reloads its SQL fixture, which recreates the table: it must not fall between
  # the writer's two jobs.
  set_tests_properties(calib_response_drift_table_reset PROPERTIES DEPENDS test_constants_cache_db)
  onyx_job_test(calib_response_drift_write CONFIG test/loop_response/drift_write.fcl WORKING_DIRECTORY "${_drift_loop}"
    FIXTURES_REQUIRED "conditions_pg;calib_drift_records;calib_drift_table_clean" FIXTURES_SETUP calib_drift_written
    ENVIRONMENT ${ONYX_CONDITIONS_PG_ENV} RESOURCE_LOCK fardet_driftconstants
    PASS_REGULAR_EXPRESSION "run 2: [0-9]+ drift constants of [0-9]+ boards written")
  onyx_job_test(calib_response_drift_write_again CONFIG test/loop_response/drift_write.fcl
    WORKING_DIRECTORY "${_drift_loop}"
    FIXTURES_REQUIRED "conditions_pg;calib_drift_records;calib_drift_written"
    ENVIRONMENT ${ONYX_CONDITIONS_PG_ENV} RESOURCE_LOCK fardet_driftconstants
    PASS_REGULAR_EXPRESSION "run 1 already has [0-9]+ drift constants.*run 2 already has [0-9]+ drift constants")
  onyx_job_test(calib_response_drift_apply CONFIG test/loop_response/drift_apply.fcl WORKING_DIRECTORY "${_drift_loop}"
    FIXTURES_REQUIRED "conditions_pg;calib_drift_records;calib_drift_written"
    ENVIRONMENT ${ONYX_CONDITIONS_PG_ENV} RESOURCE_LOCK fardet_driftconstants)
endif()

onyx_benchmark(calib_response_bench SOURCES bench/ResponseBench.cc
  LIBRARIES attenuation_fit attenuation_fit_rows energy_loss_tables response_study_algs root_math
            signal_calibration_service detector_layout_service electronics_address_map event_objects art_framework
            hit_efficiency_cells root_hist)
if(TARGET calib_response_bench)
  add_dependencies(calib_response_bench detector_gdml_files calibration_data_files)
endif()

# Pass A on the simulated chain: the calibration loop's cosmic-ray digits (simulated once by
# calib_loop_sim_*) -> the response tree -> atten_fit; the fitted lengths are reported against
# the photon transport's two-exponential "AttenPars". Too heavy for the sanitizer builds.
if(TARGET art_RootOutput AND TARGET art_RootInput AND NOT ONYX_SANITIZE)
  set(_real_a "${CMAKE_CURRENT_BINARY_DIR}/loop_response/real_a")
  file(MAKE_DIRECTORY "${_real_a}")
  onyx_job_test(calib_response_real_loop_a_job CONFIG test/loop_response/real_pass_a.fcl WORKING_DIRECTORY "${_real_a}"
    FIXTURES_REQUIRED calib_loop_digits FIXTURES_SETUP calib_response_real_loop_a LABELS validation)
  onyx_command_test(calib_response_real_loop_a_fit
    COMMAND $<TARGET_FILE:atten_fit> mc --gdml ${CMAKE_BINARY_DIR}/Geometry/gdml/fardet-2013.gdml
            --consts atten_consts_mc.csv --points atten_points_mc.csv --pool --min-hits 1000 real_pass_a_hist.root
    WORKING_DIRECTORY "${_real_a}" FIXTURES_REQUIRED calib_response_real_loop_a
    FIXTURES_SETUP calib_response_real_loop_a_fit LABELS validation
    PASS_REGULAR_EXPRESSION "view 0: lambda = [0-9.]+ .*view 1: lambda = [0-9.]+ .*768 curves written")
  # Passes B and C on the simulated chain: stopping cosmic muons simulated once (48 one-event
  # jobs side by side, with their transport and photon truth); pass B reads parts 1-32 (tracks
  # that stop inside, pass A's curves -> MuonDEdx -> AbsCalib -> the scale writer), pass C parts
  # 33-48 and pass A's through-going digits (pass A's curves and pass B's scale: flatness along
  # the cells, the GeV/cm peak of the stopping tracks against the true one; stopping muons alone
  # reach the lower half of the vertical cells too rarely for the flatness).
  set(_real_stop "${CMAKE_CURRENT_BINARY_DIR}/loop_response/real_stop")
  set(_real_b "${CMAKE_CURRENT_BINARY_DIR}/loop_response/real_b")
  set(_real_c "${CMAKE_CURRENT_BINARY_DIR}/loop_response/real_c")
  file(MAKE_DIRECTORY "${_real_stop}" "${_real_b}" "${_real_c}")
  set(_real_b_files "")
  set(_real_c_files "")
  foreach(_n RANGE 1 48)
    math(EXPR _seed "410100 + ${_n}")
    file(WRITE "${_real_stop}/stop_sim_${_n}.fcl"
      "#include \"Calibration/test/loop_response/real_stop_sim.fcl\"\n"
      "source.firstSubRun: ${_n}\n"
      "outputs.out.fileName: \"stop_digits_${_n}.root\"\n"
      "physics.producers.generator.Seed: ${_seed}\n"
      "physics.producers.geantgen.Seed: 1${_seed}\n"
      "physics.producers.photrans.Seed: 2${_seed}\n"
      "physics.producers.daq.Seed: 3${_seed}\n")
    onyx_job_test(calib_response_real_stop_sim_${_n} CONFIG "${_real_stop}/stop_sim_${_n}.fcl"
      WORKING_DIRECTORY "${_real_stop}" FIXTURES_SETUP calib_response_real_stop_digits LABELS validation)
    if(_n LESS_EQUAL 32)
      list(APPEND _real_b_files "\"${_real_stop}/stop_digits_${_n}.root\"")
    else()
      list(APPEND _real_c_files "\"${_real_stop}/stop_digits_${_n}.root\"")
    endif()
  endforeach()
  string(JOIN ", " _real_b_files ${_real_b_files})
  foreach(_n RANGE 1 12)
    list(APPEND _real_c_files "\"${CMAKE_CURRENT_BINARY_DIR}/loop/sim/loop_digits_${_n}.root\"")
  endforeach()
  string(JOIN ", " _real_c_files ${_real_c_files})
  file(WRITE "${_real_b}/real_pass_b_job.fcl"
    "#include \"Calibration/test/loop_response/real_pass_b.fcl\"\n"
    "source: { module_type: RootInput fileNames: [ ${_real_b_files} ] }\n"
    "services.Calibrator.MCTables.AttenConstsCSV: \"${_real_a}/atten_consts_mc.csv\"\n"
    "services.Calibrator.MCTables.AttenPointsCSV: \"${_real_a}/atten_points_mc.csv\"\n")
  onyx_command_test(calib_response_real_loop_b
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/test/loop_response/run_pass_b.sh $<TARGET_FILE:art>
            $<TARGET_FILE:abs_scale_writer> all ${CMAKE_CURRENT_SOURCE_DIR}/test/loop_response/check_meu.py real_pass_b -
    WORKING_DIRECTORY "${_real_b}" LABELS validation
    FIXTURES_REQUIRED "calib_response_real_loop_a_fit;calib_response_real_stop_digits"
    FIXTURES_SETUP calib_response_real_loop_b)
  file(WRITE "${_real_c}/real_pass_c_job.fcl"
    "#include \"Calibration/test/loop_response/real_pass_c.fcl\"\n"
    "source: { module_type: RootInput fileNames: [ ${_real_c_files} ] }\n"
    "services.Calibrator.MCTables.AttenConstsCSV: \"${_real_a}/atten_consts_mc.csv\"\n"
    "services.Calibrator.MCTables.AttenPointsCSV: \"${_real_a}/atten_points_mc.csv\"\n"
    "services.Calibrator.MCTables.AbsConstsCSV: \"${_real_b}/abs_consts.csv\"\n")
  onyx_job_test(calib_response_real_loop_c CONFIG "${_real_c}/real_pass_c_job.fcl" WORKING_DIRECTORY "${_real_c}"
    FIXTURES_REQUIRED "calib_response_real_loop_b;calib_response_real_stop_digits;calib_loop_digits" LABELS validation)
endif()

# The threshold map from the run history of the test server.
include(${CMAKE_SOURCE_DIR}/Database/test/ConditionsServer.cmake)
onyx_test(test_pe_response_thresholds SOURCES test/PEResponseThresholds_test.cc
  LIBRARIES light_yield_study truth_lookup_service dead_pixel_service operations_ledger_service active_volume_service
            root_io ${_resp_common}
  FIXTURES_REQUIRED conditions_pg ENVIRONMENT ${ONYX_CONDITIONS_PG_ENV})
target_compile_definitions(test_pe_response_thresholds PRIVATE ART_NO_PLUGIN_ENTRY_POINTS)
add_dependencies(test_pe_response_thresholds detector_gdml_files)

# Event filters: the beam-spill vetoes, the run and event list filter and the subrun merge
# filter (docs/live-geometry.md, "Filters").
function(onyx_event_filters)
  if(NOT TARGET art_framework)
    return()
  endif()
  set(_d "${ONYX_FILTERS_DIR}")
  onyx_plugin(listed_record_gate KIND module TYPE RunEventFilter SOURCES ${_d}/RunEventFilter_module.cc
              LIBRARIES event_objects art_framework)
  onyx_plugin(period_joiner_gate KIND module TYPE MergeSubruns SOURCES ${_d}/MergeSubruns_module.cc
              LIBRARIES art_framework)
  # libFuzzer target (ONYX_FUZZ=ON) of the run and event list reader.
  onyx_fuzzer(run_event_list_fuzzer SOURCES ${_d}/fuzz/run_event_list_fuzzer.cc
              LIBRARIES listed_record_gate art_framework CORPUS ${_d}/fuzz/corpus)
  if(TARGET run_event_list_fuzzer)
    target_compile_definitions(run_event_list_fuzzer PRIVATE ART_NO_PLUGIN_ENTRY_POINTS)
  endif()
  if(TARGET tolv_beam_service AND TARGET detector_layout_service)
    onyx_library(spill_veto_common SOURCES ${_d}/BeamSpillVeto.cxx
                 LIBRARIES tolv_beam_service detector_layout_service adc_samples clock_toolbox art_framework)
    onyx_plugin(pulse_window_gate KIND module TYPE RemoveBeamSpills SOURCES ${_d}/RemoveBeamSpills_module.cc
                LIBRARIES spill_veto_common)
    onyx_plugin(pulse_window_gate_fine KIND module TYPE RemoveBeamSpillsPrecise
                SOURCES ${_d}/RemoveBeamSpillsPrecise_module.cc LIBRARIES spill_veto_common)
  endif()
  onyx_test(test_event_filters SOURCES ${_d}/test/Filters_test.cc
            LIBRARIES listed_record_gate period_joiner_gate pulse_window_gate pulse_window_gate_fine
                      event_objects adc_samples root_hist)
  target_compile_definitions(test_event_filters PRIVATE ART_NO_PLUGIN_ENTRY_POINTS
                             FILTERS_TEST_DIR="${_d}/test")
  add_dependencies(test_event_filters detector_gdml_files)
  if(TARGET art)
    onyx_job_test(job_run_event_filter_missing_list CONFIG ${_d}/test/missing_list_job.fcl
                  PASS_REGULAR_EXPRESSION "Failed to open file no-such-event-list.txt for read.*exit with status [1-9]")
    onyx_job_test(job_merge_subruns CONFIG ${_d}/test/merge_subruns_job.fcl
                  PASS_REGULAR_EXPRESSION "First event:run: 1 subRun: 1 event: 1.*Events total = 6 passed = 2 failed = 4.*exit with status 0")
    # The filters and the exposure producer as jobs on a small event file.
    if(TARGET art_RootOutput AND TARGET art_RootInput AND TARGET sky_livetime_producer)
      onyx_plugin(filters_test_FilterInputMaker KIND module TYPE FilterInputMaker
                  SOURCES ${_d}/test/plugins/FilterInputMaker_module.cc
                  LIBRARIES event_objects adc_samples exposure_records art_root_io)
      set(_dir "${CMAKE_CURRENT_BINARY_DIR}/filter_files")
      file(MAKE_DIRECTORY "${_dir}")
      file(WRITE "${_dir}/event_list.txt" "# run subrun event slice\n1 1 2 1\n")
      onyx_job_test(job_filter_input CONFIG ${_d}/test/write_filter_input_job.fcl
                    PASS_REGULAR_EXPRESSION "exit with status 0"
                    WORKING_DIRECTORY "${_dir}" FIXTURES_SETUP filter_input_file)
      onyx_job_test(job_filters_on_file CONFIG ${_d}/test/filter_file_job.fcl
                    PASS_REGULAR_EXPRESSION "Events total = 4 passed = 1 failed = 3.*exit with status 0"
                    WORKING_DIRECTORY "${_dir}" FIXTURES_REQUIRED filter_input_file)
    endif()
    # The spill producer and the beam-spill vetoes as jobs on recorded-data events: a test
    # source makes them, the producer writes them with their spill records to an event file,
    # each veto reads it back.
    if(TARGET art_RootOutput AND TARGET art_RootInput AND TARGET beam_pulse_producer AND TARGET pulse_window_gate)
      onyx_plugin(filters_test_DataEventSource KIND source TYPE DataEventSource
                  SOURCES ${_d}/test/plugins/DataEventSource_source.cc LIBRARIES adc_samples exposure_records clock_toolbox art_root_io)
      onyx_plugin(filters_test_SpillRecordPrinter KIND module TYPE SpillRecordPrinter
                  SOURCES ${_d}/test/plugins/SpillRecordPrinter_module.cc LIBRARIES exposure_records art_root_io)
      set(_sdir "${CMAKE_CURRENT_BINARY_DIR}/spill_files")
      file(MAKE_DIRECTORY "${_sdir}")
      onyx_job_test(job_spill_info_on_data CONFIG ${CMAKE_SOURCE_DIR}/TolvDBSpillInfo/test/spill_info_job.fcl
                    PASS_REGULAR_EXPRESSION "Exception:.*horn readout failed.*Events total = 5 passed = 5.*exit with status 0"
                    WORKING_DIRECTORY "${_sdir}" FIXTURES_SETUP spill_info_file)
      file(MAKE_DIRECTORY "${_sdir}/bad")
      onyx_job_test(job_data_event_source_bad_line CONFIG ${CMAKE_SOURCE_DIR}/TolvDBSpillInfo/test/spill_info_job.fcl
                    ARGS -s Utilities/test/bad_data_events.txt
                    PASS_REGULAR_EXPRESSION "DataEventSource: Utilities/test/bad_data_events.txt line 2: expected.*exit with status [1-9]"
                    WORKING_DIRECTORY "${_sdir}/bad")
      # Read back: the one in-time beam trigger's record and the subrun exposures; none for the
      # beam trigger whose horn readout failed, and its spill kept out of the exposure.
      string(CONCAT _records "event: 2: sec 1420070400 nsec 500000000 dt -2000000[0-9][0-9] pot 3.5 good 1.*"
             "exposure subrun 1: pot 3.5 good pot 3.5 spills 1 good spills 1.*event: 5: none.*"
             "exposure subrun 2: pot 0 good pot 0 spills 0 good spills 0")
      onyx_job_test(job_remove_beam_spills_on_file CONFIG ${_d}/test/RemoveBeamSpills_file_job.fcl
                    PASS_REGULAR_EXPRESSION "${_records}.*Events total = 5 passed = 3 failed = 2.*RemoveBeamSpills: of 5 triggers, rejected 1 \\(20%\\).*exit with status 0"
                    WORKING_DIRECTORY "${_sdir}" FIXTURES_REQUIRED spill_info_file)
      onyx_job_test(job_remove_beam_spills_precise_on_file CONFIG ${_d}/test/RemoveBeamSpillsPrecise_file_job.fcl
                    PASS_REGULAR_EXPRESSION "Events total = 5 passed = 2 failed = 3.*RemoveBeamSpillsPrecise: of 5 triggers, rejected 2 \\(40%\\).*exit with status 0"
                    WORKING_DIRECTORY "${_sdir}" FIXTURES_REQUIRED spill_info_file)
    endif()
  endif()
endfunction()
set(ONYX_FILTERS_DIR "${CMAKE_CURRENT_SOURCE_DIR}" CACHE INTERNAL "")
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL onyx_event_filters)

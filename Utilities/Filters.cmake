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
  if(TARGET tolv_beam_service AND TARGET detector_layout_service)
    onyx_library(spill_veto_common SOURCES ${_d}/BeamSpillVeto.cxx
                 LIBRARIES tolv_beam_service detector_layout_service adc_samples clock_toolbox art_framework)
    # Keeps the raw-data library (and its event-file codecs) linked: only inline code of the
    # trigger record is used.
    target_link_options(spill_veto_common PRIVATE "LINKER:--no-as-needed")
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
      # The raw-data library registers its event-file codecs when it loads; keep it linked even
      # though only inline code of the trigger record is used.
      target_link_options(filters_test_FilterInputMaker PRIVATE "LINKER:--no-as-needed")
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
  endif()
endfunction()
set(ONYX_FILTERS_DIR "${CMAKE_CURRENT_SOURCE_DIR}" CACHE INTERNAL "")
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL onyx_event_filters)

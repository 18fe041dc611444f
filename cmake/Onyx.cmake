# Helper functions every package uses. One deliverable = one target with the deliverable's name.
#
#   onyx_library(<name> [SOURCES ...] [LIBRARIES ...] [INCLUDES ...])
#       A shared library (an INTERFACE library when it has no sources).
#   onyx_plugin(<name> KIND module|service|source TYPE <ModuleType> SOURCES ... [LIBRARIES ...])
#       A framework plug-in: a shared library plus a manifest "<ModuleType>_<kind>.plugin" in
#       lib/ that the framework reads to find the library by the type a FHiCL file names.
#   onyx_program(<name> SOURCES ... [LIBRARIES ...])
#   onyx_dictionary(<library> SELECTION <file> [HEADERS ...])
#       The generated I/O dictionary of a data-product library (see cmake/OnyxDictionary.cmake).
#   onyx_test(<name> SOURCES ... [LIBRARIES ...] [LABELS ...] [ENVIRONMENT ...] [NO_MAIN])
#       A GoogleTest program run by ctest.
#   onyx_command_test(<name> COMMAND ... [LABELS ...] [ENVIRONMENT ...] [WILL_FAIL]
#                     [PASS_REGULAR_EXPRESSION re] [WORKING_DIRECTORY dir])
#       Any command run by ctest with the project's run-time environment.
#   onyx_job_test(<name> CONFIG <file.fcl> [ARGS ...] [same options as onyx_command_test])
#       A framework job: `art -c <file.fcl> ARGS...`.
#   onyx_benchmark(<name> SOURCES ... [LIBRARIES ...])   Google Benchmark, not run by ctest
#       (built by default only with ONYX_BENCHMARKS=ON).
#   onyx_fuzzer(<name> SOURCES ... [LIBRARIES ...] [CORPUS dir|file ...])
#       libFuzzer target (ONYX_FUZZ=ON, clang); in a sanitizer build without it, the same entry
#       function under a replay driver and a test <name>_replay that runs the CORPUS once.

set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lib")
set(ONYX_PLUGIN_DIR "${CMAKE_BINARY_DIR}/lib" CACHE INTERNAL "")
set(ONYX_TEST_BIN_DIR "${CMAKE_BINARY_DIR}/test-bin" CACHE INTERNAL "")
set(CMAKE_BUILD_RPATH "${CMAKE_BINARY_DIR}/lib")

# Include roots: the repository (packages), the stand-ins (art/, canvas/, fhiclcpp/, cetlib/,
# messagefacility/ ...) and the build tree's generated headers.
include_directories("${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/standin" "${CMAKE_BINARY_DIR}/include")

# The run-time environment of jobs, tests and programs.
set(ONYX_RUNTIME_ENV
  "FW_SEARCH_PATH=${CMAKE_BINARY_DIR}:${CMAKE_SOURCE_DIR}"
  "FHICL_FILE_PATH=${CMAKE_SOURCE_DIR}/job:${CMAKE_SOURCE_DIR}:."
  "CET_PLUGIN_PATH=${ONYX_PLUGIN_DIR}"
  "ONYX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "ONYX_BUILD_DIR=${CMAKE_BINARY_DIR}"
  CACHE INTERNAL "")

function(_onyx_warnings target)
  get_target_property(_type ${target} TYPE)
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  endif()
endfunction()

function(onyx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBRARIES;INCLUDES" ${ARGN})
  if(A_SOURCES)
    add_library(${name} SHARED ${A_SOURCES})
    target_link_libraries(${name} PUBLIC ${A_LIBRARIES})
    if(A_INCLUDES)
      target_include_directories(${name} PUBLIC ${A_INCLUDES})
    endif()
    _onyx_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${A_LIBRARIES})
    if(A_INCLUDES)
      target_include_directories(${name} INTERFACE ${A_INCLUDES})
    endif()
  endif()
endfunction()

function(onyx_plugin name)
  cmake_parse_arguments(A "" "KIND;TYPE" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT A_KIND MATCHES "^(module|service|source)$")
    message(FATAL_ERROR "onyx_plugin(${name}): KIND must be module, service or source")
  endif()
  if(NOT A_TYPE)
    message(FATAL_ERROR "onyx_plugin(${name}): TYPE (the module type or service name) is required")
  endif()
  add_library(${name} SHARED ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBRARIES})
  set_target_properties(${name} PROPERTIES ONYX_PLUGIN_TYPE "${A_TYPE}" ONYX_PLUGIN_KIND "${A_KIND}")
  _onyx_warnings(${name})
  file(GENERATE OUTPUT "${ONYX_PLUGIN_DIR}/${A_TYPE}_${A_KIND}.plugin"
       CONTENT "$<TARGET_FILE_NAME:${name}>\n")
  set_property(GLOBAL APPEND PROPERTY ONYX_PLUGINS ${name})
endfunction()

# A build step that runs a job needs the plug-ins of the given types, known only once every
# package is added: the dependencies are resolved at the end of the configuration.
function(onyx_depend_on_plugin_types target)
  # A deferred call expands its arguments when it runs: pass them as written now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _onyx_plugin_type_dependencies ${target} ${ARGN})")
endfunction()

function(_onyx_plugin_type_dependencies target)
  get_property(_plugins GLOBAL PROPERTY ONYX_PLUGINS)
  foreach(_p IN LISTS _plugins)
    get_target_property(_type ${_p} ONYX_PLUGIN_TYPE)
    if(_type IN_LIST ARGN)
      add_dependencies(${target} ${_p})
    endif()
  endforeach()
endfunction()

function(onyx_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBRARIES})
  _onyx_warnings(${name})
endfunction()

function(onyx_dictionary library)
  if(COMMAND onyx_dictionary_impl)
    onyx_dictionary_impl(${library} ${ARGN})
  endif()
endfunction()

function(_onyx_test_properties test)
  cmake_parse_arguments(A "WILL_FAIL" "PASS_REGULAR_EXPRESSION;TIMEOUT" "LABELS;ENVIRONMENT;RESOURCE_LOCK;FIXTURES_REQUIRED;FIXTURES_SETUP;FIXTURES_CLEANUP" ${ARGN})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${ONYX_RUNTIME_ENV};${A_ENVIRONMENT}")
  if(A_LABELS)
    set_tests_properties(${test} PROPERTIES LABELS "${A_LABELS}")
  endif()
  if(A_WILL_FAIL)
    set_tests_properties(${test} PROPERTIES WILL_FAIL TRUE)
  endif()
  if(A_PASS_REGULAR_EXPRESSION)
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "${A_PASS_REGULAR_EXPRESSION}")
  endif()
  if(A_TIMEOUT)
    set_tests_properties(${test} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${test} PROPERTIES TIMEOUT 600)
  endif()
  foreach(prop RESOURCE_LOCK FIXTURES_REQUIRED FIXTURES_SETUP FIXTURES_CLEANUP)
    if(A_${prop})
      set_tests_properties(${test} PROPERTIES ${prop} "${A_${prop}}")
    endif()
  endforeach()
endfunction()

set(_ONYX_TEST_OPTIONS "WILL_FAIL;NO_MAIN")
set(_ONYX_TEST_ONE "PASS_REGULAR_EXPRESSION;TIMEOUT;WORKING_DIRECTORY;CONFIG")
set(_ONYX_TEST_MULTI "SOURCES;LIBRARIES;LABELS;ENVIRONMENT;COMMAND;ARGS;RESOURCE_LOCK;FIXTURES_REQUIRED;FIXTURES_SETUP;FIXTURES_CLEANUP")

function(_onyx_forward_properties out)
  set(_fw "")
  if(A_WILL_FAIL)
    list(APPEND _fw WILL_FAIL)
  endif()
  foreach(one PASS_REGULAR_EXPRESSION TIMEOUT)
    if(A_${one})
      list(APPEND _fw ${one} "${A_${one}}")
    endif()
  endforeach()
  foreach(multi LABELS ENVIRONMENT RESOURCE_LOCK FIXTURES_REQUIRED FIXTURES_SETUP FIXTURES_CLEANUP)
    if(A_${multi})
      list(APPEND _fw ${multi} ${A_${multi}})
    endif()
  endforeach()
  set(${out} "${_fw}" PARENT_SCOPE)
endfunction()

function(onyx_test name)
  cmake_parse_arguments(A "${_ONYX_TEST_OPTIONS}" "${_ONYX_TEST_ONE}" "${_ONYX_TEST_MULTI}" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${A_LIBRARIES} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ONYX_TEST_BIN_DIR}")
  _onyx_warnings(${name})
  if(A_WORKING_DIRECTORY)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY "${A_WORKING_DIRECTORY}")
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  _onyx_forward_properties(_props)
  _onyx_test_properties(${name} ${_props})
endfunction()

function(onyx_command_test name)
  cmake_parse_arguments(A "${_ONYX_TEST_OPTIONS}" "${_ONYX_TEST_ONE}" "${_ONYX_TEST_MULTI}" ${ARGN})
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  add_test(NAME ${name} COMMAND ${A_COMMAND} WORKING_DIRECTORY "${A_WORKING_DIRECTORY}")
  _onyx_forward_properties(_props)
  _onyx_test_properties(${name} ${_props})
endfunction()

function(onyx_job_test name)
  cmake_parse_arguments(A "${_ONYX_TEST_OPTIONS}" "${_ONYX_TEST_ONE}" "${_ONYX_TEST_MULTI}" ${ARGN})
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    file(MAKE_DIRECTORY "${A_WORKING_DIRECTORY}")
  endif()
  get_filename_component(_config "${A_CONFIG}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  add_test(NAME ${name} COMMAND $<TARGET_FILE:art> -c "${_config}" ${A_ARGS}
           WORKING_DIRECTORY "${A_WORKING_DIRECTORY}")
  list(APPEND A_ENVIRONMENT "FHICL_FILE_PATH=${CMAKE_CURRENT_SOURCE_DIR}:${CMAKE_SOURCE_DIR}/job:${CMAKE_SOURCE_DIR}:.")
  _onyx_forward_properties(_props)
  _onyx_test_properties(${name} ${_props})
endfunction()

# With ONYX_BENCHMARKS=OFF the benchmark targets still exist (so packages may add dependencies
# to them) but are left out of the default build.
function(onyx_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBRARIES" ${ARGN})
  if(ONYX_BENCHMARKS)
    add_executable(${name} ${A_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBRARIES} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  _onyx_warnings(${name})
endfunction()

function(onyx_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBRARIES;CORPUS" ${ARGN})
  if(ONYX_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBRARIES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  elseif(ONYX_SANITIZE AND A_CORPUS)
    # Without libFuzzer (gcc): the same entry function under a driver that replays the corpus once.
    add_executable(${name} ${A_SOURCES} "${CMAKE_SOURCE_DIR}/standin/root/io/fuzz/Replay.cxx")
    target_link_libraries(${name} PRIVATE ${A_LIBRARIES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    set(_corpus)
    foreach(_c IN LISTS A_CORPUS)
      get_filename_component(_c "${_c}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
      list(APPEND _corpus "${_c}")
    endforeach()
    onyx_command_test(${name}_replay COMMAND $<TARGET_FILE:${name}> ${_corpus} LABELS fuzz_replay)
  endif()
endfunction()

# build/setup.sh: source it to run jobs and programs by hand from the build tree.
function(onyx_write_setup_script)
  set(_lines "# Generated by CMake: the run-time environment of this build tree.\n")
  string(APPEND _lines "export PATH=\"${CMAKE_BINARY_DIR}/bin:\$PATH\"\n")
  foreach(_kv IN LISTS ONYX_RUNTIME_ENV)
    string(REGEX MATCH "^[^=]+" _k "${_kv}")
    string(REGEX REPLACE "^[^=]+=" "" _v "${_kv}")
    string(APPEND _lines "export ${_k}=\"${_v}\"\n")
  endforeach()
  file(WRITE "${CMAKE_BINARY_DIR}/setup.sh" "${_lines}")
endfunction()

include(OnyxDictionary OPTIONAL)

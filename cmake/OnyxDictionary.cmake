# onyx_dictionary_impl(<library> SELECTION <file> HEADERS <header> ...)
#
# Generates the I/O dictionary of <library> at build time: standin/root/dictgen/onyx_dictgen.py
# parses the HEADERS with libclang and writes, for every class the SELECTION file names, its
# streamer, its StreamerInfo record and its codec registration (run when the library loads),
# followed by the event-file registration of the framework products (art::Wrapper, art::Ptr,
# art::PtrVector, art::Assns) the SELECTION names. The generated source is added to <library>
# (created as a shared library when it does not exist yet), which then links root_io, and
# art_root_io when the selection names framework products. The selection-file format is in
# docs/root-io.md.
get_filename_component(ONYX_DICTIONARY_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(ONYX_DICTIONARY_ROOT "${ONYX_DICTIONARY_ROOT}" CACHE INTERNAL "")
set(ONYX_DICTGEN "${ONYX_DICTIONARY_ROOT}/standin/root/dictgen/onyx_dictgen.py" CACHE INTERNAL "")
find_program(ONYX_DICTGEN_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)

function(onyx_dictionary_impl library)
  cmake_parse_arguments(A "" "SELECTION" "HEADERS" ${ARGN})
  if(NOT A_SELECTION OR NOT A_HEADERS)
    message(FATAL_ERROR "onyx_dictionary(${library}): SELECTION and HEADERS are required")
  endif()
  get_filename_component(_selection "${A_SELECTION}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(_headers "")
  foreach(_h IN LISTS A_HEADERS)
    get_filename_component(_abs "${_h}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND _headers "${_abs}")
  endforeach()
  set(_root "${ONYX_DICTIONARY_ROOT}")
  file(GLOB _standin_incs LIST_DIRECTORIES true "${_root}/standin/root/*/inc")
  set(_incs "${_root}" "${_root}/standin" "${CMAKE_BINARY_DIR}/include" "${CMAKE_CURRENT_SOURCE_DIR}" ${_standin_incs})
  set(_iflags "")
  foreach(_i IN LISTS _incs)
    list(APPEND _iflags "-I${_i}")
  endforeach()
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${library}_dictionary.cxx")
  add_custom_command(
    OUTPUT "${_out}"
    COMMAND "${ONYX_DICTGEN_PYTHON}" "${ONYX_DICTGEN}" --selection "${_selection}" --output "${_out}"
            ${_iflags} ${_headers}
    DEPENDS "${_selection}" ${_headers} "${ONYX_DICTGEN}"
    COMMENT "Generating the I/O dictionary of ${library}"
    VERBATIM)
  # Framework products bring the framework's I/O into the library; a root-only selection does
  # not depend on it. Reading the selection here makes a change to it re-run the configure step.
  file(READ "${_selection}" _selection_text)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_selection}")
  set(_io_libraries root_io)
  if(_selection_text MATCHES "name=\"[^\"]*art::")
    list(APPEND _io_libraries art_root_io)
  endif()
  if(TARGET ${library})
    get_target_property(_type ${library} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
      message(FATAL_ERROR "onyx_dictionary(${library}): ${library} has no sources; give it some or let onyx_dictionary create it")
    endif()
    target_sources(${library} PRIVATE "${_out}")
    target_link_libraries(${library} PUBLIC ${_io_libraries})
  else()
    onyx_library(${library} SOURCES "${_out}" LIBRARIES ${_io_libraries})
  endif()
endfunction()

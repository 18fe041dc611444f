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

onyx_test(test_energy_loss_tables SOURCES test/EnergyLoss_test.cc LIBRARIES energy_loss_tables)
add_dependencies(test_energy_loss_tables energy_loss_data_files)

# The calibration plug-ins carry the toolbox for studies run inside their jobs.
foreach(_p path_signal_sampler light_guide_study clock_offset_producer readout_crate_clock_gate dcm_pair_summary)
  target_link_libraries(${_p} PUBLIC energy_loss_tables)
endforeach()

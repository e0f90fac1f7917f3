# rigvale_finish_plugin(<target> URI <LV2 URI> EMAIL <maker's e-mail> [LICENSE <licence URI>])
# What every plug-in built with juce_add_plugin needs after it: the LV2 URI that Debian's JUCE
# leaves out of the wrapper, the LV2 bundle finished after the toolkit's writer (see
# tests/plugin/FinishLv2Bundle.cmake), the toolkit kept private to each bundle, the wrappers whose
# message thread opens no display, and the VST3 SDK's false overflow warning under link-time
# optimisation (not ours to fix) silenced.
function(rigvale_finish_plugin target)
  cmake_parse_arguments(ARG "" "URI;EMAIL;LICENSE" "" ${ARGN})
  target_compile_definitions(${target} PUBLIC JucePlugin_LV2URI="${ARG_URI}" JUCE_VST3_CAN_REPLACE_VST2=0)
  if(TARGET ${target}_LV2)
    set(license_argument "")
    if(ARG_LICENSE)
      set(license_argument -DLICENSE=${ARG_LICENSE})
    endif()
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
      COMMAND ${CMAKE_COMMAND} -DBUNDLE=$<TARGET_FILE_DIR:${target}_LV2> -DURI=${ARG_URI} -DEMAIL=${ARG_EMAIL} ${license_argument}
              -P ${PROJECT_SOURCE_DIR}/tests/plugin/FinishLv2Bundle.cmake
      VERBATIM)
  endif()
  foreach(format VST3 LV2)
    if(TARGET ${target}_${format})
      target_link_options(${target}_${format} PRIVATE -Wl,--exclude-libs,ALL)
      # The wrappers' copy whose message thread opens no display (RigvaleJuce.cmake), ahead of
      # the toolkit's own module for the headers they include by module path.
      target_include_directories(${target}_${format} BEFORE PRIVATE ${RIGVALE_PLUGIN_CLIENT_ROOT})
    endif()
  endforeach()
  foreach(format VST3 LV2 Standalone)
    if(TARGET ${target}_${format})
      target_link_options(${target}_${format} PRIVATE -Wno-stringop-overflow)
    endif()
  endforeach()
endfunction()

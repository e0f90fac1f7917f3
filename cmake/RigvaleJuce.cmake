# The JUCE modules the system uses, compiled once into one static library (rigvale_juce) that
# every JUCE-based target links.

find_package(JUCE 7.0.5 CONFIG REQUIRED)

add_library(rigvale_juce STATIC)
target_link_libraries(rigvale_juce
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp
  PUBLIC
    juce::juce_recommended_config_flags)
# No link-time optimisation: with it every executable that links the modules would re-generate
# code for all of JUCE at link time.

target_compile_definitions(rigvale_juce
  PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  INTERFACE
    $<TARGET_PROPERTY:rigvale_juce,COMPILE_DEFINITIONS>)

# juce::dsp::FFT, and with it juce::dsp::Convolution (the reference of the convolution
# benchmarks), runs on the system's FFTW, loaded at run time: JUCE's own fallback FFT is several
# times slower and no fair reference. Only the module's implementation reads the flag, so it is set
# on that one source and nothing else of JUCE is rebuilt for it.
get_target_property(rigvale_juce_dsp_sources juce::juce_dsp INTERFACE_SOURCES)
list(FILTER rigvale_juce_dsp_sources INCLUDE REGEX "/juce_dsp\\.cpp$")
set_source_files_properties(${rigvale_juce_dsp_sources} TARGET_DIRECTORY rigvale_juce
  PROPERTIES COMPILE_DEFINITIONS JUCE_DSP_USE_SHARED_FFTW=1)

# The audio devices offer JACK (and PipeWire's JACK) beside ALSA. The toolkit loads the JACK
# library at run time, so the flag needs only its headers (Debian's JACK development package), and
# only the module's implementation reads it. The modules are compiled once for every program, apart
# from any plug-in's name, so the JACK client (which a patchbay shows) is given the product's name
# here; the toolkit would call it "JUCEJack".
get_target_property(rigvale_juce_device_sources juce::juce_audio_devices INTERFACE_SOURCES)
list(FILTER rigvale_juce_device_sources INCLUDE REGEX "/juce_audio_devices\\.cpp$")
set_source_files_properties(${rigvale_juce_device_sources} TARGET_DIRECTORY rigvale_juce
  PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=\"Rigvale Sola\"")

target_include_directories(rigvale_juce
  INTERFACE $<TARGET_PROPERTY:rigvale_juce,INCLUDE_DIRECTORIES>)

# JUCE 7.0.5's VST3 and LV2 wrappers start a message thread on Linux when the plug-in is loaded,
# and that thread opens the X display at once (utility/juce_LinuxMessageThread.h), in every host
# and whether or not an editor is ever shown: an instance in a headless host connects to ":0" when
# DISPLAY is unset, and a host whose display goes away ends with it. The wrappers are compiled
# from a copy of the toolkit's plug-in client module in the build tree, in which that thread
# leaves the display alone: the toolkit opens it when an editor's window is first made. A toolkit
# whose thread reads otherwise stops the configuration, so the copy never differs silently.
# rigvale_finish_plugin puts the copy first on the formats' include path.
get_target_property(rigvale_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(RIGVALE_PLUGIN_CLIENT_ROOT "${CMAKE_BINARY_DIR}/juce_plugin_client")
set(rigvale_thread_header juce_audio_plugin_client/utility/juce_LinuxMessageThread.h)
file(COPY "${rigvale_juce_modules}/juce_audio_plugin_client" DESTINATION "${RIGVALE_PLUGIN_CLIENT_ROOT}"
     PATTERN juce_LinuxMessageThread.h EXCLUDE)
file(READ "${rigvale_juce_modules}/${rigvale_thread_header}" rigvale_thread_text)
string(REGEX REPLACE "[ ]+XWindowSystem::getInstance\\(\\);\r?\n" "" rigvale_headless_thread_text "${rigvale_thread_text}")
if(rigvale_headless_thread_text STREQUAL rigvale_thread_text)
  message(FATAL_ERROR "${rigvale_juce_modules}/${rigvale_thread_header} no longer opens the display as this build expects: "
                      "check how its plug-in message thread starts before building the plug-in wrappers from it")
endif()
file(WRITE "${CMAKE_BINARY_DIR}/juce_plugin_client.thread" "${rigvale_headless_thread_text}")
configure_file("${CMAKE_BINARY_DIR}/juce_plugin_client.thread" "${RIGVALE_PLUGIN_CLIENT_ROOT}/${rigvale_thread_header}" COPYONLY)
foreach(format VST3 LV2)
  get_target_property(rigvale_client_sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
  list(TRANSFORM rigvale_client_sources REPLACE "^${rigvale_juce_modules}/juce_audio_plugin_client/"
                                                "${RIGVALE_PLUGIN_CLIENT_ROOT}/juce_audio_plugin_client/")
  set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${rigvale_client_sources}")
endforeach()

# The system libraries behind the modules: images, and libcurl for the network streams.
foreach(deps juce::pkgconfig_JUCE_IMG_LINUX_DEPS juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
  if(TARGET ${deps})
    target_link_libraries(rigvale_juce PUBLIC ${deps})
  endif()
endforeach()
set_target_properties(rigvale_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
# Third-party code: its warnings are not ours to fix.
target_compile_options(rigvale_juce PRIVATE -w)

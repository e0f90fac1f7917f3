# Common settings for the project's own targets.

add_library(rigvale_warnings INTERFACE)
target_compile_options(rigvale_warnings INTERFACE -Wall -Wextra)

if(RIGVALE_SANITIZE)
  add_compile_options(-fsanitize=${RIGVALE_SANITIZE} -fno-omit-frame-pointer)
  if(RIGVALE_SANITIZE MATCHES "undefined")
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  add_link_options(-fsanitize=${RIGVALE_SANITIZE})
endif()

# In the fuzzing build every library carries coverage instrumentation, so libFuzzer is guided by
# the code under test and not only by the fuzz target's own file.
if(RIGVALE_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# _rigvale_include_root(<target> <folder> <out>): the include folder of one library, in the build
# tree: include/<target>/<the folder's path below the repository root>, a link to the folder. A
# library's code and its users include by the repository path ("framework/core/String.h"), but
# each target sees only the include folders of the libraries it links: its own and those of its
# dependencies, so an include of a library it does not depend on does not compile.
function(_rigvale_include_root target folder out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(link ${root}/${relative})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT IS_SYMLINK ${link})
    file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# rigvale_library(<target> <folder> [EXCLUDE subfolder...] [DEPS ...] [JUCE_DEPS ...])
# One static library per subsystem folder. Every .cpp under the folder belongs to it, except
# those under a "juce_ext" subfolder: they form <target>_juce, which links the JUCE modules and
# is only built when JUCE is on; and those under an EXCLUDE subfolder, which is a library of its
# own. Headers are included by their repository path, from the library's own include folder and
# those of its DEPS (see _rigvale_include_root):
#   #include "framework/core/String.h"
function(rigvale_library target folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS;PRIVATE_DEPS;JUCE_DEPS" ${ARGN})
  _rigvale_include_root(${target} ${folder} include_root)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/juce_ext/")
  foreach(excluded ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${folder}/${excluded}/")
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE rigvale_warnings ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_root})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  if(RIGVALE_WITH_JUCE)
    file(GLOB_RECURSE juce_sources CONFIGURE_DEPENDS ${folder}/juce_ext/*.cpp)
    if(juce_sources)
      add_library(${target}_juce STATIC ${juce_sources})
      target_link_libraries(${target}_juce PUBLIC ${target} rigvale_juce ${ARG_JUCE_DEPS} PRIVATE rigvale_warnings)
    endif()
  endif()
endfunction()

# The display the toolkit-side tests name: one that does not exist. With no DISPLAY at all the
# toolkit opens ":0", whichever server that is: a desktop test's virtual display, which goes away
# under a test that touched the desktop (an editor's look-and-feel made the default, a window).
set(RIGVALE_HEADLESS_TEST_ENVIRONMENT "DISPLAY=:65535")
# The update check of an editor a test opens asks nothing, never the product's version service.
set(RIGVALE_TEST_UPDATE_SERVICE "RIGVALE_UPDATE_SERVICE_URL=set:none")

# rigvale_test_suite(<target> <folder> [SINGLE_PROCESS] [DEPS ...] [JUCE_DEPS ...] [TEST_PROPERTIES ...]
#                    [JUCE_TEST_PROPERTIES ...])
# Every .cpp under tests/<folder> goes into one GoogleTest executable discovered by CTest; those
# under tests/<folder>/juce_ext go into <target>_juce, built only when JUCE is on. The tests of
# <target> get the TEST_PROPERTIES, those of <target>_juce the JUCE_TEST_PROPERTIES (CTest
# properties as name-value pairs) besides the time-out; a property named twice takes its last
# value, so an ENVIRONMENT among the JUCE_TEST_PROPERTIES would drop the headless display below.
# SINGLE_PROCESS registers <target> as one CTest test, for suites whose tests share a costly
# fixture that one process creates once.
function(rigvale_test_suite target folder)
  cmake_parse_arguments(ARG "SINGLE_PROCESS" "" "DEPS;JUCE_DEPS;TEST_PROPERTIES;JUCE_TEST_PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/juce_ext/")
  if(sources)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock rigvale_warnings)
    # Tests include their kits by the repository path ("tests/dsp/SignalKit.h").
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
    if(ARG_SINGLE_PROCESS)
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES TIMEOUT 600 ${ARG_TEST_PROPERTIES})
    else()
      gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600 ${ARG_TEST_PROPERTIES})
    endif()
  endif()
  if(RIGVALE_WITH_JUCE)
    file(GLOB_RECURSE juce_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/juce_ext/*.cpp)
    if(juce_sources)
      add_executable(${target}_juce ${juce_sources})
      set(juce_deps "")
      foreach(dep ${ARG_JUCE_DEPS})
        list(APPEND juce_deps $<TARGET_NAME_IF_EXISTS:${dep}>)
      endforeach()
      target_link_libraries(${target}_juce PRIVATE ${ARG_DEPS} ${juce_deps} rigvale_juce
                            GTest::gtest GTest::gtest_main GTest::gmock rigvale_warnings)
      target_include_directories(${target}_juce PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
      gtest_discover_tests(${target}_juce DISCOVERY_TIMEOUT 60
                           PROPERTIES TIMEOUT 600 ENVIRONMENT ${RIGVALE_HEADLESS_TEST_ENVIRONMENT}
                                      ENVIRONMENT_MODIFICATION ${RIGVALE_TEST_UPDATE_SERVICE} ${ARG_JUCE_TEST_PROPERTIES})
    endif()
  endif()
endfunction()

# Outside libraries from Debian's packages, as imported targets:
#   rigvale::fftw3 (float and double), rigvale::soxr, rigvale::sndfile, rigvale::zlib,
#   rigvale::blis (serial BLIS, static), nlohmann_json::nlohmann_json
# and the path of the WebGPU library, RIGVALE_WEBGPU_LIBRARY.

find_package(PkgConfig REQUIRED)
pkg_check_modules(RIGVALE_FFTW3 REQUIRED IMPORTED_TARGET fftw3 fftw3f)
pkg_check_modules(RIGVALE_SOXR REQUIRED IMPORTED_TARGET soxr)
pkg_check_modules(RIGVALE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(RIGVALE_ZLIB REQUIRED IMPORTED_TARGET zlib)
find_package(nlohmann_json 3.11 REQUIRED)

add_library(rigvale::fftw3 ALIAS PkgConfig::RIGVALE_FFTW3)
add_library(rigvale::soxr ALIAS PkgConfig::RIGVALE_SOXR)
add_library(rigvale::sndfile ALIAS PkgConfig::RIGVALE_SNDFILE)
add_library(rigvale::zlib ALIAS PkgConfig::RIGVALE_ZLIB)

# BLIS has no pkg-config file; the serial flavour is the one the audio thread may call.
find_path(RIGVALE_BLIS_INCLUDE cblas.h PATHS /usr/include/x86_64-linux-gnu/blis-serial NO_DEFAULT_PATH REQUIRED)
find_library(RIGVALE_BLIS_LIBRARY libblis.a PATHS /usr/lib/x86_64-linux-gnu/blis-serial NO_DEFAULT_PATH REQUIRED)
add_library(rigvale_blis INTERFACE)
target_include_directories(rigvale_blis SYSTEM INTERFACE ${RIGVALE_BLIS_INCLUDE})
find_package(Threads REQUIRED)
target_link_libraries(rigvale_blis INTERFACE ${RIGVALE_BLIS_LIBRARY} Threads::Threads m)
add_library(rigvale::blis ALIAS rigvale_blis)

# The WebGPU library of the tensor library's GPU back end is not linked: the back end loads it at
# run time (RIGVALE_WEBGPU_LIBRARY in the environment names it). scripts/setup.sh unpacks the
# pinned npm package into the machine's cache folder; the GPU tests and benchmarks are pointed
# there. The build itself never downloads it.
if(DEFINED ENV{RIGVALE_CACHE_DIR})
  set(rigvale_cache_dir "$ENV{RIGVALE_CACHE_DIR}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(rigvale_cache_dir "$ENV{XDG_CACHE_HOME}/rigvale")
else()
  set(rigvale_cache_dir "$ENV{HOME}/.cache/rigvale")
endif()
set(RIGVALE_WEBGPU_LIBRARY "${rigvale_cache_dir}/webgpu/libwebgpu_wrapper.so" CACHE FILEPATH "The WebGPU library the GPU tests load")
if(NOT EXISTS "${RIGVALE_WEBGPU_LIBRARY}")
  message(STATUS "WebGPU library not found at ${RIGVALE_WEBGPU_LIBRARY} (scripts/setup.sh installs it): the GPU tests will skip, or fail under CI")
endif()

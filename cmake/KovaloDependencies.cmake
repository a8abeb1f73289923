# Third-party packages, all from Debian; .ci/packages-play lists those of the game and the server,
# .ci/packages-test what the tests add (./kovalo.sh installs them). A missing one stops the
# configuration with the name of its Debian package.

# kovalo_require(<find_package name> <Debian package> [find_package arguments...])
macro(kovalo_require name debian)
  find_package(${name} ${ARGN} QUIET)
  if(NOT ${name}_FOUND)
    message(FATAL_ERROR
      "${name} was not found. Install the Debian package ${debian}:\n"
      "  sudo apt-get install --no-install-recommends ${debian}\n"
      "or run ./kovalo.sh, which installs every package of .ci/packages-play.")
  endif()
endmacro()

kovalo_require(Threads "build-essential")
kovalo_require(ZLIB zlib1g-dev)
kovalo_require(pugixml libpugixml-dev)
kovalo_require(SDL2 libsdl2-dev)
kovalo_require(SDL2_image libsdl2-image-dev)
kovalo_require(SDL2_ttf libsdl2-ttf-dev)
kovalo_require(SDL2_mixer libsdl2-mixer-dev)
kovalo_require(Boost libboost-dev 1.74)
kovalo_require(CURL libcurl4-openssl-dev)
kovalo_require(SQLite3 libsqlite3-dev)
# The shared store and the instances' meeting point of the server.
kovalo_require(PostgreSQL libpq-dev)
kovalo_require(PkgConfig pkg-config)
pkg_check_modules(HIREDIS QUIET IMPORTED_TARGET hiredis)
if(NOT HIREDIS_FOUND)
  message(FATAL_ERROR
    "hiredis was not found. Install the Debian package libhiredis-dev:\n"
    "  sudo apt-get install --no-install-recommends libhiredis-dev\n"
    "or run ./kovalo.sh, which installs every package of .ci/packages-play.")
endif()

# RapidJSON is header-only; Debian's package config sets RapidJSON_INCLUDE_DIRS.
find_package(RapidJSON QUIET)
find_path(KOVALO_RAPIDJSON_INCLUDE rapidjson/document.h HINTS ${RapidJSON_INCLUDE_DIRS})
if(NOT KOVALO_RAPIDJSON_INCLUDE)
  message(FATAL_ERROR "RapidJSON was not found. Install the Debian package rapidjson-dev:\n"
                      "  sudo apt-get install --no-install-recommends rapidjson-dev")
endif()
add_library(kovalo_rapidjson INTERFACE)
target_include_directories(kovalo_rapidjson SYSTEM INTERFACE ${KOVALO_RAPIDJSON_INCLUDE})

# Tests and benchmarks are optional: without GoogleTest or Google Benchmark the game and the
# server still build, with a warning.
if(KOVALO_BUILD_TESTS)
  find_package(GTest QUIET)
  if(GTest_FOUND AND TARGET GTest::gmock)
    include(GoogleTest)
  else()
    message(WARNING "GoogleTest was not found: the tests are not built "
                    "(Debian packages libgtest-dev libgmock-dev).")
    set(KOVALO_BUILD_TESTS OFF)
  endif()
endif()
if(KOVALO_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(WARNING "Google Benchmark was not found: the benchmarks are not built (Debian package libbenchmark-dev).")
    set(KOVALO_BUILD_BENCH OFF)
  endif()
endif()

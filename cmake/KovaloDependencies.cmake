# Third-party packages, all from Debian (see .ci/run for the package names).
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(pugixml REQUIRED)
find_package(SDL2 REQUIRED)
find_package(SDL2_image REQUIRED)
find_package(SDL2_ttf REQUIRED)
find_package(SDL2_mixer REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(CURL REQUIRED)
find_package(SQLite3 REQUIRED)
# The shared store and the instances' meeting point: libpq (libpq-dev) and hiredis (libhiredis-dev).
find_package(PostgreSQL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HIREDIS REQUIRED IMPORTED_TARGET hiredis)

# RapidJSON is header-only; Debian's package config sets RapidJSON_INCLUDE_DIRS.
find_package(RapidJSON QUIET)
find_path(KOVALO_RAPIDJSON_INCLUDE rapidjson/document.h HINTS ${RapidJSON_INCLUDE_DIRS} REQUIRED)
add_library(kovalo_rapidjson INTERFACE)
target_include_directories(kovalo_rapidjson SYSTEM INTERFACE ${KOVALO_RAPIDJSON_INCLUDE})

if(KOVALO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(KOVALO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

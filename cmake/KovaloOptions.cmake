# Warnings and sanitizers, applied to every target of the project through kovalo_options.
add_library(kovalo_options INTERFACE)
target_compile_options(kovalo_options INTERFACE -Wall -Wextra -Wpedantic)
# --version of both programs.
target_compile_definitions(kovalo_options INTERFACE KOVALO_VERSION="${PROJECT_VERSION}")
if(KOVALO_WERROR)
  target_compile_options(kovalo_options INTERFACE -Werror)
endif()
if(KOVALO_SANITIZE)
  target_compile_options(kovalo_options INTERFACE -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
                                                  -fno-sanitize-recover=undefined,float-cast-overflow)
  target_link_options(kovalo_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()

# kovalo_library(<name> DIRS <dir>... [FILES <file>...] [EXCLUDE <regex>] [DEPS <target>...]
#                [INCLUDE <dir>...])
# A static library made of every .cpp under the given folders (not recursive), so that a new
# source file needs no edit of a CMakeLists. A folder with no sources yet gives an interface
# library, so dependents link the same way before and after the first source lands.
function(kovalo_library name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DIRS;FILES;DEPS;INCLUDE" ${ARGN})
  set(sources ${ARG_FILES})
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE kovalo_options)
    target_include_directories(${name} PUBLIC ${ARG_INCLUDE})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    target_include_directories(${name} INTERFACE ${ARG_INCLUDE})
  endif()
endfunction()

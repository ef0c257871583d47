# Helpers shared by the subsystem, program, test and benchmark targets.

set(VAMO_WARNINGS -Wall -Wextra -Wformat=2 -Werror)
# g++ 12 reports false positives from inside libstdc++ (std::string copies)
# when it inlines at -O2 and above (its bugs 105329, 105651): those three
# checks stay on in the Debug and Sanitize builds, where they are reliable.
list(APPEND VAMO_WARNINGS
     $<$<CONFIG:Release,RelWithDebInfo>:-Wno-restrict>
     $<$<CONFIG:Release,RelWithDebInfo>:-Wno-stringop-overflow>
     $<$<CONFIG:Release,RelWithDebInfo>:-Wno-array-bounds>)

# The Debug and Sanitize builds mark where a failure arose (platform/failure.h).
function(vamo_project_flags target)
  target_compile_options(${target} PRIVATE ${VAMO_WARNINGS})
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Debug,Sanitize>:VAMO_MARK_FAILURES=1>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The library of a subsystem folder: the .cpp files of its folder and of
# the library sub-folders named after `name` (other sub-folders hold
# programs); a file named main.cpp is a program. vamo_link_row links it
# with the libraries of its row.
function(vamo_subsystem name)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  foreach(part IN LISTS ARGN)
    file(GLOB part_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/${part}/*.cpp)
    list(APPEND srcs ${part_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(vamo_${name} STATIC ${srcs})
  vamo_project_flags(vamo_${name})
endfunction()

# Links the library of folder `name` with the libraries of the folders
# `uses` (its row of the folder table): PUBLIC where a header of the folder
# includes a header of the other, so that the other's usage requirements
# reach whoever includes it; else PRIVATE (a static library still passes
# the link on).
function(vamo_link_row name uses)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.h)
  set(header_includes)
  foreach(header IN LISTS headers)
    file(STRINGS ${header} lines REGEX "^#include \"[a-z_0-9]+/")
    list(APPEND header_includes ${lines})
  endforeach()
  foreach(use IN LISTS uses)
    set(scope PRIVATE)
    foreach(line IN LISTS header_includes)
      if(line MATCHES "^#include \"${use}/")
        set(scope PUBLIC)
        break()
      endif()
    endforeach()
    target_link_libraries(vamo_${name} ${scope} vamo_${use})
  endforeach()
endfunction()

# A program from one file or from every .cpp file of a folder, linking the
# library `lib` (and what that links).
function(vamo_program name path lib)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${path})
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${path}/*.cpp)
  else()
    set(srcs ${PROJECT_SOURCE_DIR}/${path})
  endif()
  add_executable(${name} ${srcs})
  vamo_project_flags(${name})
  target_link_libraries(${name} PRIVATE ${lib})
endfunction()

# Build time. The CI machine has two cores and builds from a fresh clone,
# and most of a file's compile is the headers it includes: the standard
# library's alone are some 60,000 lines in every file, Qt's many more. So
# the Sanitize build (the CI's, every test runs in it) precompiles in each
# library and test program the standard headers most of its files include
# (in the app library Qt's too), and compiles the files in batches of
# several .cpp files to one compile (a unity build), which parses the
# shared headers once per batch. A file whose file-local names clash with
# a neighbour's is compiled alone (cmake/VamoUnitySkip.cmake); the folders
# whose files mostly clash are not batched. The other build types compile
# every file alone (VAMO_BATCH_BUILD=ON batches them too): there ccache
# keeps each file's object, and an edit rebuilds that file only.
if(CMAKE_BUILD_TYPE STREQUAL "Sanitize")
  set(batch_default ON)
else()
  set(batch_default OFF)
endif()
option(VAMO_BATCH_BUILD "Precompile the standard headers and compile the files in batches" ${batch_default})
set(VAMO_STD_PCH <algorithm> <cmath> <cstdint> <cstdio> <cstring> <map> <memory> <string> <vector>)
set(VAMO_QT_PCH <QApplication> <QDialog> <QMdiArea> <QTimer> <QWidget>)
include(${CMAKE_CURRENT_LIST_DIR}/VamoUnitySkip.cmake)

# Applies the build-time settings to a library or program: `HEADERS`
# precompiled, and in the batched build the standard headers too and its
# files compiled `BATCH` at a time (none: one at a time).
function(vamo_build_time target)
  cmake_parse_arguments(arg "" "BATCH" "HEADERS" ${ARGN})
  set(headers ${arg_HEADERS})
  if(VAMO_BATCH_BUILD)
    list(PREPEND headers ${VAMO_STD_PCH})
  endif()
  if(headers)
    # C++ headers only: a C file of the target (if any) has none.
    list(TRANSFORM headers REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
  if(VAMO_BATCH_BUILD AND arg_BATCH)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${arg_BATCH})
    # g++ warns of a class deriving from a file-local type only when the
    # two sit in an included file, as every file of a batch does: a test
    # case of a fixture in an anonymous namespace is such a class, and is
    # as sound in a batch as in a compile of its own.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    set(skip ${VAMO_UNITY_SKIP})
    list(TRANSFORM skip PREPEND ${PROJECT_SOURCE_DIR}/)
    set_source_files_properties(${skip} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

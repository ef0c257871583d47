# Helpers shared by the subsystem, program, test and benchmark targets.

set(VAMO_WARNINGS -Wall -Wextra -Wformat=2 -Werror)
# g++ 12 reports false positives from inside libstdc++ (std::string copies)
# when it inlines at -O2 and above (its bugs 105329, 105651): those three
# checks stay on in the Debug and Sanitize builds, where they are reliable.
list(APPEND VAMO_WARNINGS
     $<$<CONFIG:Release,RelWithDebInfo>:-Wno-restrict>
     $<$<CONFIG:Release,RelWithDebInfo>:-Wno-stringop-overflow>
     $<$<CONFIG:Release,RelWithDebInfo>:-Wno-array-bounds>)

function(vamo_project_flags target)
  target_compile_options(${target} PRIVATE ${VAMO_WARNINGS})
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

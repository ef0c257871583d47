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
# the library sub-folders named after `below` (other sub-folders hold
# programs); a file named main.cpp is a program. It links `below`, the
# folder just under it in the layer order (empty for the lowest).
function(vamo_subsystem name below)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  foreach(part IN LISTS ARGN)
    file(GLOB part_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/${part}/*.cpp)
    list(APPEND srcs ${part_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(vamo_${name} STATIC ${srcs})
  vamo_project_flags(vamo_${name})
  if(below)
    target_link_libraries(vamo_${name} PUBLIC vamo_${below})
  endif()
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

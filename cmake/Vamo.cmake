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

# The sources of a subsystem are the .cpp files of its folder and of the
# library sub-folders named after it (other sub-folders hold programs); a
# file named main.cpp is a program.
function(vamo_subsystem name)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/*.cpp)
  foreach(part IN LISTS ARGN)
    file(GLOB part_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${name}/${part}/*.cpp)
    list(APPEND srcs ${part_srcs})
  endforeach()
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(vamo_${name} OBJECT ${srcs})
    vamo_project_flags(vamo_${name})
    set_property(GLOBAL APPEND PROPERTY VAMO_OBJECT_LIBS vamo_${name})
  endif()
endfunction()

function(vamo_combine lib)
  get_property(objs GLOBAL PROPERTY VAMO_OBJECT_LIBS)
  set(objects)
  foreach(o IN LISTS objs)
    list(APPEND objects $<TARGET_OBJECTS:${o}>)
  endforeach()
  add_library(${lib} STATIC ${objects})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  set_target_properties(${lib} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# A program from one file or from every .cpp file of a folder.
function(vamo_program name path)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${path})
    file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${path}/*.cpp)
  else()
    set(srcs ${PROJECT_SOURCE_DIR}/${path})
  endif()
  add_executable(${name} ${srcs})
  vamo_project_flags(${name})
  target_link_libraries(${name} PRIVATE vamo)
endfunction()

# Every area is reached through an include root of its own: a folder under the build tree holding a
# link to each of the area's source folders at its place in the tree, so `#include "platform/x/y.h"` works
# only where the platform area x is a dependency. An area sees its own root and the roots of the areas
# it links, and nothing else of ours: a forbidden include fails to build.
function(_lumiroll_include_root name out)
  set(_root ${CMAKE_BINARY_DIR}/include_roots/${name})
  foreach(dir ${ARGN})
    get_filename_component(_source ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ABSOLUTE)
    file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_source})
    get_filename_component(_parent ${_root}/${_relative} DIRECTORY)
    file(MAKE_DIRECTORY ${_parent})
    file(CREATE_LINK ${_source} ${_root}/${_relative} SYMBOLIC)
  endforeach()
  set(${out} ${_root} PARENT_SCOPE)
endfunction()

# lumiroll_area(NAME DIRS dir... [PUBLIC lib...] [PRIVATE lib...]): one static library of the sources in
# those folders (tests excluded). PUBLIC: what the area's headers include; PRIVATE: what only its
# sources include. Each subsystem builds on its own, so a half-written file elsewhere breaks nothing
# here. The shared libraries of the platform layer and of the deliverables are made from these.
# DEPS is an older spelling of PUBLIC.
function(lumiroll_area name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS;PUBLIC;PRIVATE" ${ARGN})
  set(_srcs "")
  foreach(dir ${A_DIRS})
    file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cc)
    list(APPEND _srcs ${_found})
  endforeach()
  list(FILTER _srcs EXCLUDE REGEX "_test\\.cc$")
  _lumiroll_include_root(${name} _root ${A_DIRS})
  if(_srcs)
    add_library(${name} STATIC ${_srcs})
    target_include_directories(${name} PUBLIC ${_root})
    target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_root})
    target_link_libraries(${name} INTERFACE ${A_DEPS} ${A_PUBLIC} ${A_PRIVATE})
  endif()
endfunction()

# lumiroll_tests(NAME DIRS dir... LIBS lib...): one gtest binary of every *_test.cc in those folders,
# with the shared test support of testing/.
function(lumiroll_tests name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  set(_tests "")
  foreach(dir ${A_DIRS})
    file(GLOB _found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cc)
    list(APPEND _tests ${_found})
  endforeach()
  if(NOT _tests)
    return()
  endif()
  add_executable(${name} ${_tests})
  target_link_libraries(${name} PRIVATE ${A_LIBS} testing GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
endfunction()

# lumiroll_shared(NAME AREAS lib... LIBS lib...): a shared library holding the whole of each area, linking
# LIBS for itself.
function(lumiroll_shared name)
  cmake_parse_arguments(A "" "" "AREAS;LIBS" ${ARGN})
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/anchor.cc)
  # Raw linker flags rather than link items: the areas also reach each other as ordinary
  # dependencies, and CMake refuses one item linked both ways.
  set(_whole "")
  foreach(area ${A_AREAS})
    get_target_property(_type ${area} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      list(APPEND _whole "$<TARGET_FILE:${area}>")
      add_dependencies(${name} ${area})
    endif()
    # Who links the library may include the headers of the areas it holds, and only those.
    target_include_directories(${name} INTERFACE $<TARGET_PROPERTY:${area},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  if(_whole)
    target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${_whole} -Wl,--no-whole-archive)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

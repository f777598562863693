# mewlark_add_rooms(room ...): adds each named folder, bottom up. Rooms joined
# by "+" (run+world) are one layer. A listed room that is missing (or has no
# CMakeLists.txt) stops the configuration. Each room's layer is recorded for
# mewlark_check_room_links.
function(mewlark_add_rooms)
  set(layer 0)
  set(order "")
  foreach(entry IN LISTS ARGN)
    string(REPLACE "+" ";" rooms "${entry}")
    foreach(room IN LISTS rooms)
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/CMakeLists.txt)
        message(FATAL_ERROR "room '${room}' is listed but ${CMAKE_CURRENT_SOURCE_DIR}/${room}/CMakeLists.txt is missing")
      endif()
      set_property(GLOBAL PROPERTY MEWLARK_ROOM_LAYER_${room} ${layer})
      list(APPEND order ${room})
    endforeach()
    foreach(room IN LISTS rooms)
      if(MEWLARK_FUZZ OR MEWLARK_SANITIZE)
        # Only what the fuzz targets, or the sanitizer build's suites, link is built.
        add_subdirectory(${room} EXCLUDE_FROM_ALL)
      else()
        add_subdirectory(${room})
      endif()
    endforeach()
    math(EXPR layer "${layer} + 1")
  endforeach()
  set_property(GLOBAL PROPERTY MEWLARK_ROOMS ${order})
endfunction()

# The room a folder belongs to: the first part of its path under the project.
function(_mewlark_room_of dir out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX REPLACE "/.*" "" room "${rel}")
  set(${out} ${room} PARENT_SCOPE)
endfunction()

function(_mewlark_targets_under dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _mewlark_targets_under(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Stops the configuration when a target of a room links a target of a room
# on a higher layer (the library graph points down only). Tests and
# benchmarks are outside the rooms and may link anything.
function(mewlark_check_room_links)
  get_property(rooms GLOBAL PROPERTY MEWLARK_ROOMS)
  foreach(room IN LISTS rooms)
    get_property(layer GLOBAL PROPERTY MEWLARK_ROOM_LAYER_${room})
    _mewlark_targets_under(${PROJECT_SOURCE_DIR}/${room} targets)
    foreach(t IN LISTS targets)
      get_target_property(links ${t} LINK_LIBRARIES)
      get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
      foreach(dep IN LISTS links ilinks)
        if(NOT dep OR NOT TARGET ${dep})
          continue()
        endif()
        get_target_property(imported ${dep} IMPORTED)
        if(imported)
          continue()
        endif()
        get_target_property(depDir ${dep} SOURCE_DIR)
        _mewlark_room_of(${depDir} depRoom)
        get_property(depLayer GLOBAL PROPERTY MEWLARK_ROOM_LAYER_${depRoom})
        if(depLayer STREQUAL "" OR depLayer GREATER layer)
          message(FATAL_ERROR "${t} (room ${room}) links ${dep} (room ${depRoom}), which is not below it")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt (sorted by name).
function(mewlark_add_all_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# mewlark_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable; its cases are registered with CTest one by one.
# Test sources build with MEWLARK_TEST_COMPILE_OPTIONS after the build
# type's flags (by default -O1: they compile about twice as fast, and the
# code under test keeps the build type's optimisation).
set(MEWLARK_TEST_COMPILE_OPTIONS "-O1" CACHE STRING "extra compile options of the test executables")
function(mewlark_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_compile_options(${T_NAME} PRIVATE ${MEWLARK_TEST_COMPILE_OPTIONS})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} mewlark_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE MEWLARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               MEWLARK_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# mewlark_bench(NAME name SOURCES ... LIBS ...)
function(mewlark_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_compile_definitions(${B_NAME} PRIVATE MEWLARK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               MEWLARK_BINARY_DIR="${PROJECT_BINARY_DIR}")
endfunction()

# Adds each named folder; a listed room that is missing (or has no
# CMakeLists.txt) stops the configuration.
function(mewlark_add_rooms)
  foreach(room IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${room}/CMakeLists.txt)
      message(FATAL_ERROR "room '${room}' is listed but ${CMAKE_CURRENT_SOURCE_DIR}/${room}/CMakeLists.txt is missing")
    endif()
    add_subdirectory(${room})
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
function(mewlark_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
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

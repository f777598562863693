# Instrumented builds, each in a build folder of its own (scripts/test makes
# them):
#   MEWLARK_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer on
#                     everything built (build-asan; any compiler).
#   MEWLARK_FUZZ      the libFuzzer targets of tests/fuzz and what they link,
#                     every library instrumented for coverage (build-fuzz;
#                     clang only). Nothing else is built or tested.
option(MEWLARK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MEWLARK_FUZZ "Build only the libFuzzer targets (clang)" OFF)
set(MEWLARK_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz target runs as a test")

if(MEWLARK_SANITIZE)
  # -O1 -g1: quicker to build than -O2 -g, and still line numbers in reports.
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(MEWLARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES Clang)
    message(FATAL_ERROR "MEWLARK_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# mewlark_fuzz_target(NAME name SOURCES ... LIBS ... [CORPUS dir] [DICT file] [MAX_LEN n])
# A libFuzzer program fuzz_<name>, and a test fuzz.<name> (label "fuzz") that
# runs it for MEWLARK_FUZZ_SECONDS from the committed corpus; what it finds
# goes to a folder of the build, never into the corpus. A crash, a leak or
# undefined behaviour fails the test and leaves the input beside it.
function(mewlark_fuzz_target)
  cmake_parse_arguments(F "" "NAME;CORPUS;DICT;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  set(exe fuzz_${F_NAME})
  add_executable(${exe} ${F_SOURCES})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${exe} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all)
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${exe} PRIVATE ${F_LIBS})
  set(found ${CMAKE_CURRENT_BINARY_DIR}/found/${F_NAME})
  file(MAKE_DIRECTORY ${found})
  set(args -max_total_time=${MEWLARK_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=1024 -print_final_stats=1
           -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${F_NAME}-)
  if(F_MAX_LEN)
    list(APPEND args -max_len=${F_MAX_LEN})
  endif()
  if(F_DICT)
    list(APPEND args -dict=${F_DICT})
  endif()
  add_test(NAME fuzz.${F_NAME} COMMAND ${exe} ${args} ${found} ${F_CORPUS})
  math(EXPR limit "${MEWLARK_FUZZ_SECONDS} * 3 + 60")
  set_tests_properties(fuzz.${F_NAME} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()

# Runs the maplist program on fixture documents and checks what it prints,
# writes and returns.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(expect_contains text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected to find\n  ${part}\nin\n${text}")
  endif()
endfunction()

# validate: first problem of each map, exit 1.
execute_process(COMMAND ${MAPLIST} validate ${FIXTURES}/broken.json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "validate of a broken document returned ${rc}\n${out}${err}")
endif()
expect_contains("${out}" "veryEasyMapIdList names map 135, which the document lacks")
expect_contains("${out}" "map 2: nextMapList names map 404, which the document lacks")
expect_contains("${out}" "map 3: trap layer 0 has weight 0")
expect_contains("${out}" "map 4: not passable: trap layer 0 at speed 12: no way past row 4")
string(FIND "${out}" "map 5:" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "map 5 has no problem but was reported\n${out}")
endif()
string(FIND "${out}" "405" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "only the first problem of map 3 should be reported\n${out}")
endif()

# validate: a document that is not JSON names where.
execute_process(COMMAND ${MAPLIST} validate ${FIXTURES}/not_json.json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "validate of a non-JSON document returned ${rc}")
endif()
expect_contains("${err}" "line 1, column 46, member mapDataList.1.id: parse error")

# convert: version 2 in, version 3 out; converting the result changes nothing.
execute_process(COMMAND ${MAPLIST} convert ${FIXTURES}/version2.json ${WORK}/v3.json RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "convert returned ${rc}")
endif()
file(READ ${WORK}/v3.json v3)
expect_contains("${v3}" "\"version\": 3")
expect_contains("${v3}" "{\"posVec3\":{\"x\":0,\"y\":1,\"z\":1},\"tileType\":1,\"trapFlag\":{\"0\":-1}")
expect_contains("${v3}" "{\"posVec3\":{\"x\":1,\"y\":1,\"z\":1},\"tileType\":3")
expect_contains("${v3}" "{\"posVec3\":{\"x\":0.5,\"y\":1,\"z\":1.5}")
expect_contains("${v3}" "\"trapMapDataList\": [\n        {\"id\":0,\"genProbability\":1}\n      ]")
# Read, the stored [0, 1] is [0, 0, 1]; written for the same read it is stored as [0, 1] again.
expect_contains("${v3}" "\"nextMapList\": [0, 1]")
execute_process(COMMAND ${MAPLIST} convert ${WORK}/v3.json ${WORK}/v3again.json RESULT_VARIABLE rc)
file(READ ${WORK}/v3again.json again)
if(NOT rc EQUAL 0 OR NOT again STREQUAL v3)
  message(FATAL_ERROR "converting a version-3 document changed it")
endif()

# convert: bad input writes nothing and leaves an existing output alone.
file(WRITE ${WORK}/keep.json "kept")
execute_process(COMMAND ${MAPLIST} convert ${FIXTURES}/not_json.json ${WORK}/keep.json RESULT_VARIABLE rc ERROR_VARIABLE err)
file(READ ${WORK}/keep.json kept)
if(rc EQUAL 0 OR NOT kept STREQUAL "kept")
  message(FATAL_ERROR "convert of a bad document returned ${rc} or touched the output")
endif()
execute_process(COMMAND ${MAPLIST} convert ${FIXTURES}/missing.json ${WORK}/new.json RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0 OR EXISTS ${WORK}/new.json)
  message(FATAL_ERROR "convert of a missing file returned ${rc} or wrote an output")
endif()
expect_contains("${err}" "cannot be read")

# usage
execute_process(COMMAND ${MAPLIST} frobnicate RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "an unknown command returned ${rc}")
endif()

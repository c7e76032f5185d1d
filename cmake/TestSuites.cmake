# Run after a test program is linked (cmake -P): lists its test suites and
# writes one CTest test per suite, `PREFIX/SUITE` running `PROGRAM
# --gtest_filter=SUITE.*`, into OUT. The prefix (the tests' folder) keeps
# apart suites of one name in two programs.
#
#   -D PROGRAM=<test program> -D OUT=<file> -D PREFIX=<folder> -D LABEL=<label> -D WORKDIR=<dir>
#
# A process per suite rather than per test case: starting a test program
# (mapping and relocating a large executable and its libraries) costs more
# than most test cases take, and the suites of one file share their fixtures.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_error
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${listing_error}")
endif()

# A suite line stands at the start of a line and ends with '.', perhaps
# followed by a comment naming its type parameter; test lines are indented.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(text "# Generated from ${PROGRAM} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  # Suites whose every test is disabled run nothing.
  if(suite MATCHES "^DISABLED_")
    continue()
  endif()
  set(name "${PREFIX}/${suite}")
  # The kit's plain-text suites also run with the TXT tests (-L txt).
  set(labels "${LABEL}")
  if(LABEL STREQUAL "kit" AND suite MATCHES "^TXT")
    set(labels "kit;txt")
  endif()
  # Each suite has an application container of its own: the programs it
  # runs find their default home there, never in the user's own, and
  # suites running side by side do not wait on each other's reading lock.
  string(REPLACE "/" "_" home "${name}")
  string(APPEND text
    "add_test([=[${name}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${name}]=] PROPERTIES LABELS [=[${labels}]=]"
    " ENVIRONMENT [=[LC_ALL=C.UTF-8;ORVIA_HOME=${WORKDIR}/homes/${home}]=] WORKING_DIRECTORY [=[${WORKDIR}]=])\n")
endforeach()
file(WRITE "${OUT}" "${text}")

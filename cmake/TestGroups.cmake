# One ctest test per GoogleTest suite of a test program.
#
# A test program costs more to start (the engine's libraries, Mesa, the
# sanitizers' own start-up and leak check) than most of its tests take, so
# ctest runs each suite of a program in one process, `label:Suite`, with
# `--gtest_filter=Suite.*`; the tests of a suite run one after another in it
# and each fixture's SetUp and TearDown put the engine back to the same state.
# GoogleTest's XML report of each suite, with every test's time, goes to
# build/<preset>/test-results/. One test alone:
# build/<preset>/bin/tests_<label> --gtest_filter=Suite.Test.
#
# Suites are listed when ctest starts (as gtest_discover_tests' PRE_TEST
# mode does), so a new test file needs no edit here. A suite whose name ends
# in "Scenario" or "ScenarioRun" runs the runner or the game through a long
# scenario; it carries the label `scenario` as well, and a high cost so that
# ctest starts it first on a fresh build folder.
#
# The scenarios that play whole levels, menus or minutes of sound cost five
# to thirty times as much under the sanitizers as in the debug build (a
# mission drive: 3.5 s of CPU in debug, 17 s under ASan). They carry the label
# `long` too: scripts/test.sh runs them in the debug build only, while the
# shorter scenarios, which reach the same game code, run in both.
set(VT_LONG_SCENARIOS
    "(Drive|Missions|PersonOnslaught|PersonDefence|NoviceFirstMission|VoiceMix|LevelWeather|MenuClicks|HudContrast)Scenario$|(^|/)ScenarioRun$")

set(VT_TEST_GROUPS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/TestGroupsAdd.cmake)

function(vt_test_groups target label)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_groups_include.cmake")
  set(exe "$<TARGET_FILE:${target}>")
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS \"${exe}\")
  if(NOT EXISTS \"${ctest_file}\" OR
     NOT \"${ctest_file}\" IS_NEWER_THAN \"${exe}\" OR
     NOT \"${ctest_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    execute_process(
      COMMAND \"${CMAKE_COMMAND}\"
              \"-DTEST_EXECUTABLE=${exe}\"
              \"-DTEST_LABEL=${label}\"
              \"-DTEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}\"
              \"-DTEST_RESULTS_DIR=${CMAKE_BINARY_DIR}/test-results\"
              \"-DCTEST_FILE=${ctest_file}\"
              \"-DLONG_SCENARIOS=${VT_LONG_SCENARIOS}\"
              -P \"${VT_TEST_GROUPS_SCRIPT}\"
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR \"Listing the tests of ${exe} failed\")
    endif()
  endif()
  include(\"${ctest_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

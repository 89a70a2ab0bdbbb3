// A test whose run can stall in code that is not ours (an X server, a window
// manager, a GL driver, SDL's device scan) runs again in a child process of
// the test program, watched from the test itself: a child that has not ended
// by the time limit has the stacks of all its threads printed (by gdb, when
// installed) and is killed with everything it started, and is run once more.
// A stall then shows in the log with where it stood, instead of holding the
// test runner until its own limit ends the whole program without a word.
//
//   TEST_F(Suite, Name) {
//       if (!WatchedChild_InChild()) {
//           EXPECT_TRUE(WatchedChild_RunThisTest(std::chrono::seconds(150), 2));
//           return;
//       }
//       ... the test's own body ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <chrono>

// True in the child run, where the test's own body runs.
bool WatchedChild_InChild();

// Runs the current test alone in a child process (in a process group of its
// own, its output on the test's), up to `attempts` times while a run stalls.
// Success when a run exits with status 0 (the test passed or skipped); a run
// that fails is not tried again. Without checkLeaks, a sanitizer build's
// child skips its leak check at exit.
testing::AssertionResult WatchedChild_RunThisTest(std::chrono::seconds limit, int attempts,
                                                  bool checkLeaks = true);

// What the log console prints while a piece of test code runs (the console
// is silent before and after, as the error-recording fixture leaves it).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/runtime/console.h"

template <typename F>
std::string CapturedLog(F f) {
    Console_SetSilent(false);
    testing::internal::CaptureStdout();
    f();
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    Console_SetSilent(true);
    return out;
}

// Texts made from a fixture's text by one edit, for tables of cases that
// each change one part of it.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The text with the first place of from replaced by to; a from not found
// fails the test that asked (its case would test the fixture unchanged).
inline std::string ReplacedOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Reading the texts of a finished data file in tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tools/writer/corrupt.h"

// The text a string reference points at; its length word must agree.
inline std::string StringAt(const vtwriter::FileBytes& file, size_t offset) {
    std::string s;
    for (size_t i = offset; i < file.size() && file[i] != 0; ++i)
        s.push_back(static_cast<char>(file[i]));
    EXPECT_EQ(vtwriter::ReadU32(file, offset - 4), s.size());
    return s;
}

// A fixture for tests that load data files: errors are recorded instead of
// ending the process, standard output is silenced, every console line is
// captured, and the loader's state is released around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/error_recording.h"
#include "tests/common/temp_dir.h"

class LoaderTest : public RecordErrorsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The scan and the walk over the bytes (LoadGameFromMemory).
    bool Load(const std::vector<uint8_t>& bytes);
    // Everything printed on the consoles since SetUp (or the last ClearLog).
    std::string Log() const;
    void ClearLog();
    // Number of lines of the log equal to line (without its line break).
    int CountLines(const std::string& line) const;

    TempDir temp;

private:
    std::string m_logPath;
};

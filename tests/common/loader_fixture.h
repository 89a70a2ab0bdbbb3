// A fixture for tests that load data files: errors are recorded instead of
// ending the process, standard output is silenced, every console line is
// captured, and the loader's state is released around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/common/error_recording.h"
#include "tests/common/temp_dir.h"

// Little-endian bytes of the words (bytecode for writer-made code entries).
std::vector<uint8_t> BytecodeWords(std::initializer_list<uint32_t> words);
// The word at an offset of the loaded data image.
uint32_t ImageU32(size_t at);
// Image offset of code entry i's bytecode in the loaded image (newer or older
// entry layout).
size_t BytecodeOf(int code, bool newer = true);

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

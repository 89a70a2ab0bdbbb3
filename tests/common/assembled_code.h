// Hand-assembled bytecode (tests/common/vm_assembler.h) in a code object, for
// the tests that run it or give it to a script.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/code.h"

// A code object named name (a text that outlives it) holding the assembled
// text with `locals` local slots; the code object owns the bytecode. Text
// that does not assemble fails the running test with the assembler's error,
// which names the line, and gives a code object without bytecode (running it
// fails).
std::unique_ptr<CCode> AssembledCode(const std::string& text, const char* name,
                                     int32_t locals = 2, int32_t codeIndex = -1);

// The same with statement entries, its source text VM_LINED_SOURCE: the k-th
// instruction lies on source line lines[k], or on line k + 1 when lines is
// empty.
std::unique_ptr<CCode> AssembledLinedCode(const std::string& text, const char* name,
                                          const std::vector<int32_t>& lines, int32_t locals = 2,
                                          int32_t codeIndex = -1);

// A small bytecode assembler for tests: one instruction a line, written as
//     [label:] Name[.T1[.T2]] [operands...]   ; comment
// Names are the instruction names (case-insensitive). Types are letters:
// d double, f float, i int32, l int64, b bool, v value, s string, x debugger
// string, e short, or a type number 0-15. Operands:
//     #N        the 16-bit immediate
//     @label    a branch offset to the label (Branch, BranchTrue/False, PushWith, PopWith)
//     N         the operand word(s) of the first type (Push, PushLocal, PushGlobal,
//               PushBuiltin, Call), else the immediate
//     =label    the label's byte offset as the operand word (push.i =catch)
//     v:T:ID    a variable reference word: target T in the immediate (a number),
//               or "s" for a target popped from the stack; "v:T:ID[]" pops an
//               array index too; a target from 100000 is an instance id
//     lt le eq ne ge gt   Compare's kind
//     |N        ORs N into the instruction word (bit 23 of PushWith, Dup modes ...)
//     raw N     (as the whole line) one raw word
// A line's instruction sets bit 30 whenever it has operand words. PushLocal,
// PushGlobal and PushBuiltin take type v unless given one; a short is pushed
// with Push.e #N.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/vm/vm_buffer.h"

// The assembled code in a writer buffer that owns its bytes, or null with
// error set (naming the line).
std::unique_ptr<VMWriteBuffer> VM_Assemble(const std::string& text, std::string* error,
                                           int32_t localsCount = 0);

// Source text whose line n starts at byte 3 * (n - 1), for code given
// statement entries by VM_StatementEntries (lines 1 .. 20).
extern const char* const VM_LINED_SOURCE;
// The statement entries (a code object's debug buffer) of assembled code
// whose k-th instruction lies on source line lines[k] of VM_LINED_SOURCE:
// one entry wherever the line changes. Null when the lines do not cover the
// code's instructions exactly.
std::unique_ptr<VMWriteBuffer> VM_StatementEntries(const VMBuffer& code, const std::vector<int32_t>& lines);

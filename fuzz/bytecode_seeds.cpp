// Writes the seed corpus of the bytecode fuzzer into DIR: small programs of
// every instruction group, assembled by the tests' assembler, behind the
// fuzzer's 4-byte header (bytecode.cpp).
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/bytecode_input.h"
#include "tests/common/vm_assembler.h"

namespace {

struct Seed {
    const char* name;
    int locals;
    const char* code;
    uint8_t switches = 0;
};

constexpr uint8_t kObjects = FUZZ_BYTECODE_OBJECT_RUNTIME;
constexpr uint8_t kObjectsIgnoringBadRefs = FUZZ_BYTECODE_OBJECT_RUNTIME | FUZZ_BYTECODE_IGNORE_BAD_REFS;

const Seed kSeeds[] = {
    {"loop", 2,
     "push.i 0\npop.v.i v:-7:100000\npush.i 0\npop.v.i v:-7:100001\n"
     "top: push.v v:-7:100001\npush.i 100\ncompare.i.v lt\nbranchfalse @end\n"
     "push.v v:-7:100000\npush.v v:-7:100001\nadd.v.v\npop.v.v v:-7:100000\n"
     "push.v v:-7:100001\npush.i 1\nadd.i.v\npop.v.v v:-7:100001\nbranch @top\n"
     "end: push.v v:-7:100000\nreturn.v"},
    {"numbers", 0,
     "push.d 2.5\npush.i 3\nmul.i.d\npush.l 7\nconv.l.d\ndiv.d.d\nconv.d.i\n"
     "push.i 2\nshl.i.i\nneg.i\nnot.i\npush.f 1.5\nconv.f.i\nxor.i.i\nconv.i.v\nreturn.v"},
    {"strings", 0,
     "push.s 0\npush.s 2\nadd.s.s\nconv.s.v\npush.s 2\nconv.s.d\nconv.d.v\n"
     "compare.v.v ne\nconv.b.v\npopnull.v\npush.s 3\nconv.s.b\nreturn.b"},
    {"values", 1,
     "push.d 4\nconv.d.v\ndup.v #0\nadd.v.v\npop.v.v v:-7:100000\n"
     "push.d 1\npush.i 2\npop.v.d v:-7:100000[]\npush.i 2\npush.v v:-7:100000[]\nreturn.v"},
    {"errors", 0, "push.i 1\npush.i 0\ndiv.i.i\npush.v v:-1:100000\nreturn.v"},
    {"with", 0, "push.i -1\npushwith @e\nt: push.i 1\npopnull.i\ne: popwith @t\npush.d 1\nreturn.d"},
    {"exit_in_with", 0, "push.i -3\npushwith @e\nt: exit\ne: popwith @t\nexit"},
    // Exact int64 comparison, Compare kind 0, a code's last value as its result.
    {"int64_compare", 0, "push.l -9223372036854775808\npush.l 1\ncompare.l.l lt\npush.i 1\npush.i 1\ncompare.i.i\n"
                         "and.b.b\nconv.b.v\nconv.v.v"},
    // The object runtime's forms: +, arithmetic, bitwise, shifts, unary, conversions.
    {"object_arithmetic", 0,
     "push.s 0\npush.d 2.5\nadd.d.s |0x100\npush.s 2\nconv.s.v\nadd.v.v |0x200\npush.i 3\nmul.i.v |0x100\n"
     "push.l 7\nmod.l.v |0x100\npush.b 1\nsub.b.v |0x100\npush.e #5\nshl.e.v |0x100\npush.d -8\nshr.d.v |0x8100\n"
     "push.i 6\nxor.i.v |0x100\nneg.v |0x200\nnot.v |0x200\nconv.v.v |0x200\nconv.v.v |0x100\nnot.b |0x100\n"
     "push.d 1\ndiv.d.b |0x100\nreturn.v",
     kObjects},
    // Comparisons 7-15 over strings, numbers and undefined (type 9: no entry).
    {"object_compare", 0,
     "push.s 0\npush.s 3\ncompare.s.s |0x700\npush.d 1\ncompare.d.b |0xc00\npush.s 2\ncompare.s.b |0xe00\n"
     "push.d 1\ncompare.9.d |0x900\nand.b.b\npush.d 1\npush.s 0\nconv.s.v\ncompare.v.d |0xb00\nor.b.b\nreturn.b",
     kObjects},
    // Unset operands and failed references throw; with no try block the
    // machine goes on with the stack its preparation gave it.
    {"object_errors", 1,
     "push.v v:-7:100000\npush.d 1\nadd.d.v |0x100\npopnull.v\npush.v v:-7:100000\npopnull.v\n"
     "push.d 1\nconv.d.v\npush.v v:-7:100000\npush.d 4\nconv.d.v\ncall.v #1\n"
     "push.v v:-7:100000\npush.v v:-9:100000\npopnull.v\nreturn.v",
     kObjects},
    {"object_bad_refs_ignored", 1,
     "push.v v:-7:100000\npush.v v:-9:100000\npush.d 2\nconv.d.v\npush.v v:-7:100000\npop.v.v v:-9:100000\n"
     "push.d 0\nconv.d.v\npush.d 5\nconv.d.v\ncall.v #0\npopnull.v\nreturn.v",
     kObjectsIgnoringBadRefs},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    for (const Seed& s : kSeeds) {
        std::string error;
        auto buffer = VM_Assemble(s.code, &error);
        if (!buffer) {
            std::fprintf(stderr, "seed %s: %s\n", s.name, error.c_str());
            return 1;
        }
        if (!FuzzBytecode_WriteSeed(argv[1], s.name, s.locals, *buffer, s.switches)) return 1;
    }
    return 0;
}

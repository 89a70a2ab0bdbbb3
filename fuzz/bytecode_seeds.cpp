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
};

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
        if (!FuzzBytecode_WriteSeed(argv[1], s.name, s.locals, *buffer)) return 1;
    }
    return 0;
}

// Writes the seed corpus of the script-object fuzzer into DIR: small
// programs over the operator built-ins and member access, assembled by the
// tests' assembler, behind the fuzzer's 4-byte header (objrt.cpp). A
// built-in written {name} becomes its index in the fuzzer's table, which
// holds the operators alone.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/objrt/js_operators.h"
#include "engine/script/builtin_functions.h"
#include "fuzz/builtin_names.h"
#include "fuzz/bytecode_input.h"
#include "tests/common/vm_assembler.h"

namespace {

struct Seed {
    const char* name;
    int locals;
    const char* code;
};

// Strings (fuzz/objrt_strings.h): 0 "a", 1 "length", 2 "Array", 3 "Object",
// 4 "prototype", 5 "0", 6 "toString", 10 "undefined".
const Seed kSeeds[] = {
    // ({a: 5})["a"]
    {"object_literal", 0,
     "push.s 0\nconv.s.v\npush.d 5\nconv.d.v\npush.s 0\nconv.s.v\ncall.i {@@NewObject@@} #2\n"
     "push.v v:-10:100000\nreturn.v"},
    // [1, 2, 3].length, then element 1 written and read
    {"array_literal", 1,
     "push.d 3\nconv.d.v\npush.d 2\nconv.d.v\npush.d 1\nconv.d.v\ncall.i {@@NewArray@@} #3\n"
     "pop.v.v v:-7:100000\n"
     "push.d 9\nconv.d.v\npush.d 1\nconv.d.v\npush.v v:-7:100000\npop.v.v v:-10:100000\n"
     "push.s 1\nconv.s.v\npush.v v:-7:100000\npush.v v:-10:100000\nreturn.v"},
    // new Array(4) instanceof Array, typeof of it
    {"new_instanceof", 1,
     "push.d 4\nconv.d.v\npush.s 2\nconv.s.v\ncall.i {@@GlobalScope@@} #0\npush.v v:-10:100000\n"
     "call.i {@@new@@} #2\npop.v.v v:-7:100000\n"
     "push.v v:-7:100000\ncall.i {@@typeof@@} #1\npopnull.v\n"
     "push.v v:-7:100000\npush.s 2\nconv.s.v\ncall.i {@@GlobalScope@@} #0\npush.v v:-10:100000\n"
     "call.i {@@instanceof@@} #2\nreturn.v"},
    // try { throw 3 } catch (e) {} finally {}
    {"try_throw", 0,
     "push.i =fin\nconv.i.v\npush.i =catch\nconv.i.v\ncall.i {@@try_hook@@} #2\npopnull.v\n"
     "push.d 3\nconv.d.v\ncall.i {@@throw@@} #1\npopnull.v\n"
     "call.i {@@try_unhook@@} #0\npopnull.v\npush.d 0\nconv.d.v\nbranch @fin\n"
     "catch: popnull.v\ncall.i {@@finish_catch@@} #0\npopnull.v\n"
     "call.i {@@try_unhook@@} #0\npopnull.v\npush.d 0\nconv.d.v\n"
     "fin: popnull.v\ncall.i {@@finish_finally@@} #0\npopnull.v\npush.d 1\nreturn.d"},
    // for (k in {a: 5, 0: 1}) count++
    {"for_in", 2,
     "push.d 0\npop.v.d v:-7:100001\n"
     "push.d 1\nconv.d.v\npush.s 5\nconv.s.v\npush.d 5\nconv.d.v\npush.s 0\nconv.s.v\n"
     "call.i {@@NewObject@@} #4\ncall.i {@@ForInIterator@@} #1\npop.v.v v:-7:100000\n"
     "top: push.v v:-7:100000\ncall.i {@@ForInIteratorGetNext@@} #1\n"
     "call.i {@@typeof@@} #1\npush.s 10\nconv.s.v\ncompare.v.v eq\nbranchtrue @end\n"
     "push.v v:-7:100001\npush.d 1\nadd.d.v\npop.v.v v:-7:100001\nbranch @top\n"
     "end: push.v v:-7:100000\ncall.i {@@ForInIteratorDelete@@} #1\npopnull.v\n"
     "push.v v:-7:100001\nreturn.v"},
    // an engine array of two values, null, this, delete of a member
    {"literals_and_delete", 1,
     "push.d 2\nconv.d.v\npush.s 0\nconv.s.v\ncall.i {@@NewVTLArray@@} #2\npopnull.v\n"
     "call.i {@@Null@@} #0\npopnull.v\n"
     "push.d 5\nconv.d.v\npush.s 0\nconv.s.v\ncall.i {@@NewObject@@} #2\npop.v.v v:-7:100000\n"
     "push.s 0\nconv.s.v\npush.v v:-7:100000\npop.v.8 v:-10:100000\nreturn.v"},
    // Object.prototype.toString reached through the chain, called on nothing
    {"prototype_walk", 0,
     "push.s 6\nconv.s.v\npush.s 4\nconv.s.v\npush.s 3\nconv.s.v\ncall.i {@@GlobalScope@@} #0\n"
     "push.v v:-10:100000\npush.v v:-10:100000\npush.v v:-10:100000\n"
     "call.i {@@typeof@@} #1\nreturn.v"},
    // with ({a: 5}) a variable of self read: the object is self, no instance
    {"with_over_an_object", 0,
     "push.d 5\nconv.d.v\npush.s 0\nconv.s.v\ncall.i {@@NewObject@@} #2\n"
     "pushwith.v @end |8388608\ntop: push.v v:-1:100001\npopnull.v\n"
     "end: popwith.v @top\npush.d 1\nreturn.d"},
    // a script reference made from a number far outside any script id
    {"script_ref_out_of_range", 0,
     "push.d 73800000000000000000\nconv.d.v\ncall.i {@@script_ref@@} #1\npopnull.v\n"
     "push.d -73800000000000000000\nconv.d.v\ncall.i {@@script_ref@@} #1\nreturn.v"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    JS_RegisterOperators();
    for (const Seed& s : kSeeds) {
        std::string error;
        auto buffer = VM_Assemble(Fuzz_ExpandBuiltins(s.code), &error, s.locals);
        if (!buffer) {
            std::fprintf(stderr, "seed %s: %s\n", s.name, error.c_str());
            return 1;
        }
        if (!FuzzBytecode_WriteSeed(argv[1], s.name, s.locals, *buffer)) return 1;
    }
    return 0;
}

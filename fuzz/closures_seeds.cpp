// Writes the seed corpus of the closures fuzzer into DIR: programs that make
// functions of their scripts and call them through values, assembled by the
// tests' assembler into the fuzzer's input (fuzz/closure_input.h). Every
// code has locals 0 (the call's Arguments object) to 3; v:-7:N is a local of
// the call, v:-12:N the first scope out that has it, v:-13:D<<8|I argument I
// of the call D scopes out.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/objrt/js_operators.h"
#include "fuzz/builtin_names.h"
#include "fuzz/closure_input.h"
#include "fuzz/seed_writer.h"
#include "tests/common/vm_assembler.h"

namespace {

constexpr int kLocals = 4;

// Pushes the function object of script k.
std::string Ref(int k) {
    return "push.i " + std::to_string(100000 + k) + "\nconv.i.v\ncall.i {@@script_ref@@} #1\n";
}

// Calls the function in local `id` with itself as this and n arguments
// (pushed before).
std::string Call(int id, int n) {
    const std::string local = "push.v v:-7:" + std::to_string(id) + "\n";
    return local + local + "call.v #" + std::to_string(n) + "\n";
}

struct Script {
    std::string code;
    int flags = 0;  // 1 an Arguments object, 2 locals that outlive the call
    int args = 0;
};

struct Seed {
    const char* name;
    std::string program;
    std::vector<Script> scripts;
};

// count = count + 1 through the scope chain, then count.
const char* const kCounter =
    "push.v v:-12:100001\npush.d 1\nadd.d.v\npop.v.v v:-12:100001\npush.v v:-12:100001\nreturn.v";
// x = x * 10 on the argument of the call two scopes out, then x.
const char* const kTimesTen =
    "push.v v:-13:512\npush.d 10\nmul.d.v\npop.v.v v:-13:512\npush.v v:-13:512\nreturn.v";

std::vector<Seed> Seeds() {
    const std::string makeCounter = "push.d 0\npop.v.d v:-7:100001\n" + Ref(0) + "return.v";
    const std::string middle = Ref(0) + "return.v";
    std::vector<Seed> seeds;
    // c = mk(); d = mk(); c(); c(); d(); c() * 10 + d(): 32.
    seeds.push_back({"counter",
                     Ref(1) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "pop.v.v v:-7:100002\n" +
                         Call(100001, 0) + "pop.v.v v:-7:100003\n" + Call(100002, 0) + "popnull.v\n" +
                         Call(100002, 0) + "popnull.v\n" + Call(100003, 0) + "popnull.v\n" + Call(100002, 0) +
                         "push.d 10\nmul.d.v\n" + Call(100003, 0) + "add.v.v\nreturn.v",
                     {{kCounter}, {makeCounter}}});
    // outer(3) makes middle, middle makes inner, inner gives x = x * 10;
    // outer adds arguments[0]: 60.
    seeds.push_back({"closure_three_deep",
                     Ref(2) + "pop.v.v v:-7:100001\npush.d 3\nconv.d.v\n" + Call(100001, 1) + "return.v",
                     {{kTimesTen},
                      {middle},
                      {Ref(1) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "pop.v.v v:-7:100002\n" +
                           Call(100002, 0) +
                           "push.d 0\nconv.d.v\npush.v v:-7:100000\npush.v v:-10:100000\nadd.v.v\nreturn.v",
                       1, 1}}});
    // outer(3) returns inner, after outer's and middle's calls ended; inner
    // is called twice: 30, then 300.
    seeds.push_back({"closure_outlives_its_maker",
                     Ref(2) + "pop.v.v v:-7:100001\npush.d 3\nconv.d.v\n" + Call(100001, 1) +
                         "pop.v.v v:-7:100002\n" + Call(100002, 0) + "popnull.v\n" + Call(100002, 0) +
                         "return.v",
                     {{kTimesTen}, {middle}, {Ref(1) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "return.v", 1, 1}}});
    // f = function (n) { return n <= 1 ? 1 : n * f(n - 1) }; f(5): 120,
    // f found through the scope chain in the program's locals.
    seeds.push_back({"recursion_through_a_value",
                     Ref(0) + "pop.v.v v:-7:100001\npush.d 5\nconv.d.v\n" + Call(100001, 1) + "return.v",
                     {{"push.v v:-13:0\npush.d 1\ncompare.d.v le\nbranchfalse @rec\npush.d 1\nreturn.d\n"
                       "rec: push.v v:-13:0\npush.d 1\nsub.d.v\n"
                       "push.v v:-12:100001\npush.v v:-12:100001\ncall.v #1\n"
                       "push.v v:-13:0\nmul.v.v\nreturn.v",
                       1, 1}}});
    // f = function () { return f() }: ends at the step limit.
    seeds.push_back({"recursion_without_end",
                     Ref(0) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "return.v",
                     {{"push.v v:-12:100001\npush.v v:-12:100001\ncall.v #0\nreturn.v"}}});
    // try { a() } catch (e) { r = e }: a makes and calls b, b (an owned
    // string on its stack) makes and calls c, c throws 7: r is 7.
    seeds.push_back({"throw_through_three_closures",
                     "push.i =fin\nconv.i.v\npush.i =catch\nconv.i.v\ncall.i {@@try_hook@@} #2\npopnull.v\n" +
                         Ref(2) + "pop.v.v v:-7:100001\n" + Call(100001, 0) +
                         "popnull.v\ncall.i {@@try_unhook@@} #0\npopnull.v\npush.d 0\nconv.d.v\nbranch @fin\n"
                         "catch: pop.v.v v:-7:100002\ncall.i {@@finish_catch@@} #0\npopnull.v\n"
                         "call.i {@@try_unhook@@} #0\npopnull.v\npush.d 0\nconv.d.v\n"
                         "fin: popnull.v\ncall.i {@@finish_finally@@} #0\npopnull.v\n"
                         "push.v v:-7:100002\nreturn.v",
                     {{"push.d 7\nconv.d.v\ncall.i {@@throw@@} #1\npopnull.v\npush.d 0\nreturn.d"},
                      {"push.d 5\nconv.d.s\n" + Ref(0) + "pop.v.v v:-7:100001\n" + Call(100001, 0) +
                       "popnull.v\npopnull.s\npush.d 1\nreturn.d"},
                      {Ref(1) + "pop.v.v v:-7:100001\n" + Call(100001, 0) + "popnull.v\npush.d 2\nreturn.d"}}});
    return seeds;
}

bool Append(std::vector<uint8_t>* input, const std::string& text, int flags, int args, const char* seed) {
    std::string error;
    const auto buffer = VM_Assemble(Fuzz_ExpandBuiltins(text), &error, kLocals);
    if (!buffer) {
        std::fprintf(stderr, "seed %s: %s\n", seed, error.c_str());
        return false;
    }
    if (ClosureFuzz_Append(input, kLocals, flags, args, *buffer)) return true;
    std::fprintf(stderr, "seed %s: a code object is too long\n", seed);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    JS_RegisterOperators();
    for (const Seed& s : Seeds()) {
        std::vector<uint8_t> input;
        if (!Append(&input, s.program, 0, 0, s.name)) return 1;
        for (const Script& script : s.scripts)
            if (!Append(&input, script.code, script.flags, script.args, s.name)) return 1;
        if (!Seed_Write(argv[1], s.name, input)) return 1;
    }
    return 0;
}

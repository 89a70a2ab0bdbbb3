// The bytecode machine under a debugging tool, played here through the
// machine's own hooks (no server): where it stops for a breakpoint, where
// each kind of step ends across a script call, code without source lines
// stepping by instruction, addresses that start no instruction, and code the
// debugger runs itself (a breakpoint's condition) never stopping.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/code.h"
#include "engine/script/scripts.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_code.h"
#include "engine/script/vm/vm_debug_run.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/prepared_games.h"

namespace {

// Code indices of the test's codes (none has a compiled function).
constexpr int32_t kInnerIndex = 40;
// The code index forms the upper 32 bits of a breakpoint address, so 41 shows up in the stop tags
// as 0x00000029.
constexpr int32_t kOuterIndex = 41;
constexpr int32_t kFlatIndex = 42;

// inner: line 1 "x = 5", line 2 "return 7".
constexpr const char* kInner = "push.d 5\npopnull.d\npush.d 7\nreturn.d";
const std::vector<int32_t> kInnerLines = {1, 1, 2, 2};
// outer: line 1 "x = 1", line 2 "inner()", line 3 "return 2". The call is
// its third instruction, at byte 16.
constexpr int32_t kOuterCall = 16;
const std::vector<int32_t> kOuterLines = {1, 1, 2, 2, 3, 3};

// What the tool does at a stop.
enum Action { kInto = VM_STEP_INTO, kOver = VM_STEP_OVER, kOut = VM_STEP_OUT, kResume = 99 };

// Script 0 runs inner, and outer calls it. A test sets breakpoints, queues what the tool does at
// the coming stops, runs a code and compares the tags and depths the hooks recorded.
class VMDebugRunTest : public vttest::CompiledGameTest {
protected:
    void SetUp() override {
        vttest::CompiledGameTest::SetUp();
        ASSERT_EQ(Script_Count(), 2);
        // The hooks are global, so the ones found here are kept and put back in TearDown.
        m_savedHooks = VMDebugHooks;
        VMDebug_Reset();
        s_test = this;
        // The hook lambdas capture nothing and reach the running fixture through s_test, so s_test
        // must be set before any code runs.
        VMDebugHooks.stopped = [](const char* tag) { s_test->tags.emplace_back(tag); };
        VMDebugHooks.waitWhilePaused = [] { return s_test->Wait(); };
        VMDebugHooks.conditionHolds = [](const std::string& c, CInstance*) { return s_test->Condition(c); };
        VMDebug_SetAttached(true);
        inner = Give(kInnerIndex, kInner, "vtl_inner", &kInnerLines);
        // call.i 100000 names script 0, so this makes the calls in outer and in the flat code run
        // inner.
        Script_Get(0)->m_pCode = inner;
        outer = Give(kOuterIndex,
                     "push.d 1\npopnull.d\ncall.i 100000 #0\npopnull.v\npush.d 2\nreturn.d", "vtl_outer",
                     &kOuterLines);
    }
    void TearDown() override {
        // The script must let go of inner before codes.clear() frees it and before the base class
        // tears the game down.
        Script_Get(0)->m_pCode = nullptr;
        VMDebug_Reset();
        // The hooks go back before s_test becomes null, since the fixture's own lambdas
        // dereference it.
        VMDebugHooks = m_savedHooks;
        codes.clear();
        s_test = nullptr;
        vttest::CompiledGameTest::TearDown();
    }

    // A code object of the index running the text; with lines (one per
    // instruction), statement entries for them.
    CCode* Give(int32_t index, const char* text, const char* name, const std::vector<int32_t>* lines) {
        // codes owns the object. The returned pointer stays valid when the vector grows, because
        // only the unique_ptr moves.
        return codes
            .emplace_back(lines ? AssembledLinedCode(text, name, *lines, 2, index) : AssembledCode(text, name, 2, index))
            .get();
    }

    // The stop's tag without its address: "Breakpoint vtl_outer line 2".
    static std::string Short(const std::string& tag) {
        const size_t a = tag.find(" 0x");
        const size_t b = tag.find(' ', a + 1);
        return a == std::string::npos ? tag : tag.substr(0, a) + tag.substr(b);
    }
    std::vector<std::string> Stops() const {
        std::vector<std::string> out;
        for (const std::string& t : tags) out.push_back(Short(t));
        return out;
    }

    // Plays the tool at one stop: notes the call depth, runs whileHeld, then takes the next queued
    // action. True means a step was asked for, false means run on. An empty queue counts as
    // kResume, so a test need not queue an action for its last stop.
    bool Wait() {
        depths.push_back(VMDebug.heldAt.depth);
        // Code the tool runs while the game is held.
        if (whileHeld) whileHeld();
        const Action a = actions.empty() ? kResume : actions.front();
        if (!actions.empty()) actions.pop_front();
        if (a == kResume) return false;
        EXPECT_TRUE(VMDebug_Step(a));
        return true;
    }
    // Only the text "true" holds. conditionCode, when set, is run first, so that a test can see
    // whether code run for a condition stops.
    bool Condition(const std::string& c) {
        ++conditionsRun;
        if (conditionCode) {
            RValue r;
            VMExecute(conditionCode, nullptr, nullptr, &r, nullptr, 0, nullptr);
        }
        return c == "true";
    }
    // Runs the code with no self, no other and no arguments, and gives the numeric result, which
    // shows that the code reached its return despite the stops.
    double Run(CCode* code) {
        RValue result;
        EXPECT_TRUE(VMExecute(code, nullptr, nullptr, &result, nullptr, 0, nullptr)) << Errors();
        return result.val;
    }

    static inline VMDebugRunTest* s_test = nullptr;
    CVMDebugHooks m_savedHooks;
    std::vector<std::unique_ptr<CCode>> codes;
    CCode* inner = nullptr;
    CCode* outer = nullptr;
    std::deque<Action> actions;
    std::vector<std::string> tags;
    std::vector<int64_t> depths;
    // Called in each Wait before the queued action is taken, while the stopped code is still in
    // the middle of its run.
    std::function<void()> whileHeld;
    CCode* conditionCode = nullptr;
    int conditionsRun = 0;
};

TEST_F(VMDebugRunTest, StepsIntoOverAndOutAcrossACall) {
    struct Case {
        const char* what;
        int32_t breakIndex;  // the code the breakpoint is in, at its offset
        int32_t breakOffset;
        std::vector<Action> actions;
        std::vector<std::string> stops;
    } cases[] = {
        {"into the call, through it, back out", kOuterIndex, kOuterCall, {kInto, kInto, kInto, kInto},
         {"Breakpoint vtl_outer line 2", "Step vtl_inner line 1", "Step vtl_inner line 2", "Step vtl_outer line 2",
          "Step vtl_outer line 3"}},
        {"over the call", kOuterIndex, kOuterCall, {kOver, kOver},
         {"Breakpoint vtl_outer line 2", "Step vtl_outer line 3"}},
        {"over inside the call, then past its return", kInnerIndex, 0, {kOver, kOver, kOver},
         {"Breakpoint vtl_inner line 1", "Step vtl_inner line 2", "Step vtl_outer line 2", "Step vtl_outer line 3"}},
        {"out of the call", kInnerIndex, 0, {kOut, kOver},
         {"Breakpoint vtl_inner line 1", "Step vtl_outer line 2", "Step vtl_outer line 3"}},
        {"out of the outermost code: nothing more in this run", kOuterIndex, kOuterCall, {kOut},
         {"Breakpoint vtl_outer line 2"}},
        {"resumed: runs to its end", kOuterIndex, 0, {kResume}, {"Breakpoint vtl_outer line 1"}},
    };
    for (const Case& c : cases) {
        VMDebug_Reset();
        VMDebug_SetAttached(true);
        tags.clear();
        actions.assign(c.actions.begin(), c.actions.end());
        ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(c.breakIndex, c.breakOffset), true, ""),
                  VMBreakpointResult::Set)
            << c.what;
        EXPECT_EQ(Run(outer), 2.0) << c.what;
        EXPECT_EQ(Stops(), c.stops) << c.what;
        // A leftover action would mean that the machine stopped fewer times than the case planned.
        EXPECT_TRUE(actions.empty()) << c.what;
    }
}

TEST_F(VMDebugRunTest, AStopSaysWhereAndABreakpointInCalledCodeIsOneCallDeeper) {
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kInnerIndex, 12), true, ""), VMBreakpointResult::Set);
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kOuterIndex, kOuterCall), true, ""), VMBreakpointResult::Set);
    EXPECT_EQ(Run(outer), 2.0);
    // The upper half of the address is the code index and the lower half the byte offset: 0x29 and
    // 0x10 are code 41, byte 16.
    EXPECT_EQ(tags, (std::vector<std::string>{"Breakpoint 0x0000002900000010 vtl_outer line 2",
                                              "Breakpoint 0x000000280000000c vtl_inner line 1"}));
    ASSERT_EQ(depths.size(), 2u);
    EXPECT_EQ(depths[1], depths[0] + 1);
    // Run again: the breakpoints stay until the tool clears them.
    EXPECT_EQ(Run(outer), 2.0);
    EXPECT_EQ(tags.size(), 4u);
    EXPECT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kInnerIndex, 12), false, ""), VMBreakpointResult::Cleared);
    EXPECT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kOuterIndex, kOuterCall), false, ""),
              VMBreakpointResult::Cleared);
    // With the last breakpoint cleared and no step pending, the machine's debugging switch is off
    // although the tool is still attached.
    EXPECT_FALSE(VMDebug.on);
    EXPECT_EQ(Run(outer), 2.0);
    EXPECT_EQ(tags.size(), 4u);
}

// The step is asked in outer at its call. Inner runs deeper and may not end it, and outer returns
// with no caller to stop in, so the step stays pending, unplaced, until the next run stops at its
// first instruction.
TEST_F(VMDebugRunTest, AStepOutOfTheOutermostCodeEndsAtTheNextCodeRun) {
    actions = {kOut};
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kOuterIndex, kOuterCall), true, ""), VMBreakpointResult::Set);
    EXPECT_EQ(Run(outer), 2.0);
    EXPECT_EQ(VMDebug.stepMode, VM_STEP_OUT);
    EXPECT_FALSE(VMDebug.stepPlaced);
    EXPECT_EQ(Run(inner), 7.0);
    EXPECT_EQ(Stops(), (std::vector<std::string>{"Breakpoint vtl_outer line 2", "Step vtl_inner line 1"}));
    EXPECT_EQ(VMDebug.stepMode, VM_STEP_NONE);
}

TEST_F(VMDebugRunTest, CodeWithoutSourceLinesStepsByInstruction) {
    // The instructions start at bytes 0, 12, 24, 28, 36 and 40, which in hex are the offsets in
    // the tags below. Without line entries the line is given as -1.
    CCode* flat = Give(kFlatIndex, "push.d 1\npush.d 2\nadd.d.d\ncall.i 100000 #0\npopnull.v\nreturn.d", "vtl_flat",
                       nullptr);
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kFlatIndex, 0), true, ""), VMBreakpointResult::Set);
    actions = {kInto, kInto, kOver, kOver, kResume};
    EXPECT_EQ(Run(flat), 3.0);
    // Over steps past the call to the instruction after it.
    EXPECT_EQ(tags, (std::vector<std::string>{
                        "Breakpoint 0x0000002a00000000 vtl_flat line -1", "Step 0x0000002a0000000c vtl_flat line -1",
                        "Step 0x0000002a00000018 vtl_flat line -1", "Step 0x0000002a0000001c vtl_flat line -1",
                        "Step 0x0000002a00000024 vtl_flat line -1"}));
}

// A refused address must leave no entry behind: of the seven tries only code 41 at byte 12 and
// code 7 at byte 5 are kept. Code 7 has no bytecode to check the offset against, so even an odd
// offset is taken.
TEST_F(VMDebugRunTest, AnAddressThatStartsNoInstructionIsRefused) {
    struct Case {
        uint64_t address;
        VMBreakpointResult result;
    } cases[] = {
        {VMDebug_Address(kOuterIndex, 4), VMBreakpointResult::NotAnInstruction},   // push.d's operand
        {VMDebug_Address(kOuterIndex, 2), VMBreakpointResult::NotAnInstruction},   // inside a word
        {VMDebug_Address(kOuterIndex, 44), VMBreakpointResult::NotAnInstruction},  // the end of the code
        {VMDebug_Address(kOuterIndex, 4000), VMBreakpointResult::NotAnInstruction},
        {VMDebug_Address(-1, 0), VMBreakpointResult::NoSuchCode},
        {VMDebug_Address(kOuterIndex, 12), VMBreakpointResult::Set},  // popnull.d
        // A code without bytecode: kept, never stops.
        {VMDebug_Address(7, 5), VMBreakpointResult::Set},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VMDebug_SetBreakpoint(c.address, true, ""), c.result) << std::hex << c.address;
    EXPECT_EQ(VMDebug.breakpoints.size(), 2u);
    EXPECT_EQ(Run(outer), 2.0);
    EXPECT_EQ(Stops(), (std::vector<std::string>{"Breakpoint vtl_outer line 1"}));
}

// The first condition fails, so byte 0 does not stop; the second holds at byte 12. The breakpoint
// in inner has an empty condition, which never reaches the hook, hence two conditions run and not
// three. Inner stops just once, in outer's own call, and not in the runs made for the conditions
// or while held.
TEST_F(VMDebugRunTest, ConditionsDecideAndCodeTheDebuggerRunsNeverStops) {
    // The condition runs inner, which holds a breakpoint: it must run through.
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kInnerIndex, 0), true, ""), VMBreakpointResult::Set);
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kOuterIndex, 0), true, "false"), VMBreakpointResult::Set);
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kOuterIndex, 12), true, "true"), VMBreakpointResult::Set);
    conditionCode = inner;
    // While held, the tool runs inner too.
    whileHeld = [this] { EXPECT_EQ(Run(inner), 7.0); };
    EXPECT_EQ(Run(outer), 2.0);
    EXPECT_EQ(conditionsRun, 2);
    EXPECT_EQ(Stops(), (std::vector<std::string>{"Breakpoint vtl_outer line 1", "Breakpoint vtl_inner line 1"}));
}

TEST_F(VMDebugRunTest, AResetInsideAQuietScopeLeavesStopsWorkingAfterIt) {
    {
        // The scope ends after the reset, so its destructor meets a count that was already reset
        // and must still leave it at 0.
        VMDebugQuiet quiet;
        VMDebug_Reset();
    }
    EXPECT_EQ(VMDebug.quiet, 0);
    VMDebug_SetAttached(true);
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kOuterIndex, 0), true, ""), VMBreakpointResult::Set);
    EXPECT_TRUE(VMDebug.on);
}

TEST_F(VMDebugRunTest, AToolThatGoesTakesItsBreakpointsAndStep) {
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kOuterIndex, 0), true, ""), VMBreakpointResult::Set);
    ASSERT_EQ(VMDebug_SetBreakpoint(VMDebug_Address(kInnerIndex, 0), true, ""), VMBreakpointResult::Set);
    // This step is asked before any code runs, so it falls due at outer's first instruction, where
    // a breakpoint stands too. The two together make one stop.
    ASSERT_TRUE(VMDebug_Step(VM_STEP_INTO));
    // Detaching during that stop must also drop the breakpoint in inner, which the rest of this
    // run would otherwise reach.
    whileHeld = [] { VMDebug_SetAttached(false); };
    EXPECT_EQ(Run(outer), 2.0);
    EXPECT_EQ(tags.size(), 1u);
    EXPECT_TRUE(VMDebug.breakpoints.empty());
    EXPECT_EQ(VMDebug.stepMode, VM_STEP_NONE);
    EXPECT_FALSE(VMDebug.on);
}

}  // namespace

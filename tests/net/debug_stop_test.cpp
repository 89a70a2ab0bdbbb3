// The game's bytecode stopped by a debugging tool over loopback: the game
// runs on the test's thread, the tool on a thread of its own, reading the
// frame state while the game is held. A breakpoint holds the game while the
// tool reads a variable, steps twice and resumes; a conditional breakpoint
// stops only where its condition holds; watches the tool runs never stop
// themselves; a tool that leaves while the game is held lets it run on and
// takes its breakpoints with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/debugger_hooks.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/code.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_debug_run.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/vm_assembler.h"
#include "tests/net/debug_tool.h"

// Named: the suite shares a source batch with others of its folder.
namespace debug_stop {
namespace {

constexpr int32_t kId = 100007;
constexpr int32_t kHp = 100000;  // instance slot 0
constexpr int32_t kGameIndex = 60;

// hp = 10; hp += 1; hp *= 2; return hp (lines 1 to 4). Line 2 starts at
// byte 20, line 3 at byte 52.
constexpr const char* kGame =
    "push.d 10\npop.v.d v:-1:100000\n"
    "push.v v:-1:100000\npush.d 1\nadd.d.v\npop.v.v v:-1:100000\n"
    "push.v v:-1:100000\npush.d 2\nmul.d.v\npop.v.v v:-1:100000\n"
    "push.v v:-1:100000\nreturn.v";
const std::vector<int32_t> kGameLines = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4};
constexpr int32_t kLine2 = 20;

// hp = 0; do hp += 1 until hp >= 5 (line 2 starts at byte 20); return hp.
constexpr const char* kLoop =
    "push.d 0\npop.v.d v:-1:100000\n"
    "top: push.v v:-1:100000\npush.d 1\nadd.d.v\npop.v.v v:-1:100000\n"
    "push.v v:-1:100000\npush.d 5\ncompare.d.v lt\nbranchtrue @top\n"
    "push.v v:-1:100000\nreturn.v";
const std::vector<int32_t> kLoopLines = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4};

// Watch code: hp (its reference at byte 4), and hp == 3 as a condition.
constexpr const char* kHpWatch = "push.v v:-1:0\nreturn.v";
constexpr const char* kHpIsThree = "push.v v:-1:0\npush.d 3\ncompare.d.v eq\nreturn.b";

// A watch's code as requests carry it: byte count, code, variable
// references (hp at byte 4), no function references.
std::vector<uint8_t> WatchBody(const char* text) {
    std::string error;
    std::unique_ptr<VMWriteBuffer> code = VM_Assemble(text, &error);
    EXPECT_TRUE(code) << error;
    CDebugWriter w;
    if (!code) return w.Data();
    w.U32(static_cast<uint32_t>(code->m_length));
    w.Bytes(code->m_pCode, static_cast<size_t>(code->m_length));
    w.U32(1);
    w.U32(4);
    w.S32(kHp);
    w.U32(0);
    return w.Data();
}

std::vector<uint8_t> BreakpointRequest(int32_t offset, const std::vector<uint8_t>& condition = {}) {
    CDebugWriter w;
    w.U32(1);
    w.U64(VMDebug_Address(kGameIndex, offset));
    w.U32(1);
    w.U32(static_cast<uint32_t>(condition.size()));
    w.Bytes(condition.data(), condition.size());
    return DebugRequest(DEBUG_CMD_BREAKPOINTS, w.Data());
}

// What a frame state says: paused, and the stops recorded since the last.
struct FrameState {
    bool paused = false;
    std::vector<std::string> stops;
};

// The tool's side of a session, on a thread of its own: every request waits
// for its reply, and every wait ends at the deadline.
class ToolSide {
public:
    explicit ToolSide(DebugTool& tool) : m_tool(tool) {}

    FrameState State() {
        FrameState out;
        m_tool.Send(DebugRequest(DEBUG_CMD_FRAME_STATE, DebugWords({0, 0})));
        const std::vector<uint8_t> reply = m_tool.Reply();
        if (reply.size() < 12) return out;
        CDebugReader r(reply.data() + 12, reply.size() - 12);
        uint32_t paused = 0, word = 0, samples = 0;
        const uint8_t* skip = nullptr;
        if (!r.U32(&paused) || !r.U32(&word) || !r.U32(&samples) || !r.Bytes(4 * samples + 4 + 4 + 8, &skip) ||
            !r.Bytes(2, &skip))
            return out;
        out.paused = paused != 0;
        const uint32_t tags = skip[0] | skip[1] << 8;
        for (uint32_t k = 0; k < tags; ++k) {
            std::string text;
            if (!r.Bytes(2, &skip) || !r.String(&text)) break;
            if ((skip[0] | skip[1] << 8) == DEBUG_TAG_STOP) out.stops.push_back(text);
        }
        return out;
    }
    // The next stop's tag, "" when none came before the deadline.
    std::string NextStop() {
        const auto end = DebugClock::now() + kDebugDeadline;
        while (DebugClock::now() < end) {
            const FrameState s = State();
            if (s.paused && !s.stops.empty()) return s.stops.back();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return "";
    }
    // A watch of the instance's: its value as "real N", or the refusal.
    std::string Watch(const char* text) {
        CDebugWriter w;
        w.U32(1);
        w.S32(kId);
        const std::vector<uint8_t> body = WatchBody(text);
        w.Bytes(body.data(), body.size());
        m_tool.Send(DebugRequest(DEBUG_CMD_WATCHES, w.Data()));
        const std::vector<uint8_t> reply = m_tool.Reply();
        CDebugReader r(reply.data() + std::min<size_t>(12, reply.size()), reply.size() - std::min<size_t>(12, reply.size()));
        uint32_t ok = 0, kind = 0;
        double d = 0;
        std::string text2;
        if (!r.U32(&ok)) return "<no reply>";
        if (!ok) return r.String(&text2) ? text2 : "<bad reply>";
        if (!r.U32(&kind) || kind != VALUE_REAL || !r.F64(&d)) return "<not a real>";
        char out[64];
        std::snprintf(out, sizeof out, "real %g", d);
        return out;
    }
    void Send(const std::vector<uint8_t>& bytes) { m_tool.Send(bytes); }

private:
    DebugTool& m_tool;
};

// The address in a stop's tag dropped: "Breakpoint vtl_game line 2".
std::string Short(const std::string& tag) {
    const size_t a = tag.find(" 0x");
    const size_t b = tag.find(' ', a + 1);
    return a == std::string::npos || b == std::string::npos ? tag : tag.substr(0, a) + tag.substr(b);
}

class DebugStopTest : public DebugServerFixture {
protected:
    void SetUp() override {
        DebugServerFixture::SetUp();
        InitVariableNames(4, 4, 0);
        AddVariableName("hp", VARIABLE_SCOPE_INSTANCE, 0);
        GlobalObject_Create(4);
        instance = std::make_unique<CInstance>(12.0f, 34.0f, kId, 3, false);
        InstanceIdMap().Insert(kId, instance.get());
        game = Make(kGame, &kGameLines);
        stops.clear();
        VMDebugHooks.stopped = CountStop;
        Reconnect();
    }
    void TearDown() override {
        VMDebugHooks.stopped = Debug_RecordStop;
        tool.reset();
        code.reset();
        InstanceIdMap().Delete(kId);
        instance.reset();
        GlobalObject_Release();
        DebugServerFixture::TearDown();
    }
    CCode* Make(const char* text, const std::vector<int32_t>* lines) {
        code = AssembledLinedCode(text, "vtl_game", *lines, 0, kGameIndex);
        return code.get();
    }
    // A request whose effect is done once the ping after it is answered
    // (the test's thread polls meanwhile).
    void Settle(const std::vector<uint8_t>& request) {
        tool->Send(request);
        tool->Send(DebugRequest(DEBUG_CMD_PING));
        EXPECT_EQ(tool->Reply().size(), 16u);
    }
    // Runs the game's code on this thread while the tool's side runs on
    // its own; the value the code returned. The tool leaves when its side
    // is done, so a stop it did not expect cannot hold the game for good.
    double RunWithTool(const std::function<void(ToolSide&)>& side) {
        tool->pollsServer = false;  // only the held game polls now
        std::thread thread([this, &side] {
            ToolSide s(*tool);
            side(s);
            tool->Close();
        });
        RValue result;
        const bool ran = VMExecute(game, instance.get(), instance.get(), &result, nullptr, 0, nullptr);
        thread.join();
        EXPECT_TRUE(ran) << Errors();
        return result.val;
    }
    void Reconnect() {
        tool = std::make_unique<DebugTool>(port);
        ASSERT_TRUE(tool->LogIn());
    }
    // Every stop the game made, as its tag.
    static void CountStop(const char* tag) {
        stops.emplace_back(tag);
        Debug_RecordStop(tag);
    }
    static inline std::vector<std::string> stops;

    std::unique_ptr<CInstance> instance;
    std::unique_ptr<CCode> code;
    CCode* game = nullptr;
    std::unique_ptr<DebugTool> tool;
};

TEST_F(DebugStopTest, ABreakpointHoldsTheGameWhileTheToolReadsStepsAndResumes) {
    Settle(BreakpointRequest(kLine2));
    EXPECT_TRUE(VMDebug.on);
    std::vector<std::string> seen;
    const double result = RunWithTool([&seen](ToolSide& t) {
        seen.push_back(t.NextStop());
        seen.push_back(t.Watch(kHpWatch));
        t.Send(DebugRequest(DEBUG_CMD_STEP, DebugWords({VM_STEP_OVER})));
        seen.push_back(Short(t.NextStop()));
        seen.push_back(t.Watch(kHpWatch));
        t.Send(DebugRequest(DEBUG_CMD_STEP, DebugWords({VM_STEP_OVER})));
        seen.push_back(Short(t.NextStop()));
        seen.push_back(t.Watch(kHpWatch));
        t.Send(DebugRequest(DEBUG_CMD_RESUME));
    });
    EXPECT_EQ(result, 22.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Breakpoint 0x0000003c00000014 vtl_game line 2", "real 10",
                                              "Step vtl_game line 3", "real 11", "Step vtl_game line 4", "real 22"}));
    EXPECT_EQ(stops.size(), 3u);
    EXPECT_FALSE(Debugger.paused);
}

TEST_F(DebugStopTest, AConditionalBreakpointStopsOnlyWhereItsConditionHolds) {
    game = Make(kLoop, &kLoopLines);
    Settle(BreakpointRequest(kLine2, WatchBody(kHpIsThree)));
    std::vector<std::string> seen;
    const double result = RunWithTool([&seen](ToolSide& t) {
        seen.push_back(Short(t.NextStop()));
        seen.push_back(t.Watch(kHpWatch));
        t.Send(DebugRequest(DEBUG_CMD_RESUME));
    });
    EXPECT_EQ(result, 5.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Breakpoint vtl_game line 2", "real 3"}));
    // The condition held once.
    EXPECT_EQ(stops.size(), 1u);
    // A condition that is no watch's code is refused with the breakpoint.
    Reconnect();
    Settle(BreakpointRequest(0, {1, 2, 3}));
    EXPECT_EQ(LinesStarting("1 breakpoint(s) refused, the first at 0x0000003c00000000: a malformed condition"), 1);
}

TEST_F(DebugStopTest, WatchesTheToolRunsNeverStopThemselves) {
    // A step asked for while the game runs ends at the game's next
    // instruction, not in the watch sent right after it.
    tool->Send(DebugRequest(DEBUG_CMD_STEP, DebugWords({VM_STEP_INTO})));
    ToolSide here(*tool);
    EXPECT_EQ(here.Watch("push.d 4\nreturn.d"), "real 4");
    EXPECT_TRUE(here.State().stops.empty());
    Settle(BreakpointRequest(kLine2));
    std::vector<std::string> seen;
    const double result = RunWithTool([&seen](ToolSide& t) {
        seen.push_back(Short(t.NextStop()));
        t.Send(DebugRequest(DEBUG_CMD_RESUME));
        seen.push_back(Short(t.NextStop()));
        // Held: watches run through, and the frame state shows no stop of
        // theirs.
        seen.push_back(t.Watch(kHpWatch));
        seen.push_back(t.Watch("push.d 4\nreturn.d"));
        seen.push_back(std::to_string(t.State().stops.size()));
        t.Send(DebugRequest(DEBUG_CMD_RESUME));
    });
    EXPECT_EQ(result, 22.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Step vtl_game line 1", "Breakpoint vtl_game line 2", "real 10",
                                              "real 4", "0"}));
    EXPECT_EQ(stops.size(), 2u);
}

TEST_F(DebugStopTest, AToolLeavingWhileTheGameIsHeldLetsItRunOn) {
    Settle(BreakpointRequest(kLine2));
    std::string stop;
    const double result = RunWithTool([&stop](ToolSide& t) { stop = Short(t.NextStop()); });
    EXPECT_EQ(result, 22.0);
    EXPECT_EQ(stop, "Breakpoint vtl_game line 2");
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debugger.paused);
    EXPECT_TRUE(VMDebug.breakpoints.empty());
    EXPECT_FALSE(VMDebug.on);
    // The next tool finds none of them.
    Reconnect();
    EXPECT_TRUE(VMDebug.breakpoints.empty());
    EXPECT_FALSE(VMDebug.on);
}

}  // namespace
}  // namespace debug_stop

// The remote debugger's session around the game: the discovery ping until a
// tool logs in, the game held paused until the tool steps, resumes or goes,
// the poll thread that answers the tool while a modal box holds the main
// thread, the desktop answered while the game is held and its quit ending
// the hold, and the bounded capture of console text.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/packet_format.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/profiler.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/vm/vm_debug_run.h"
#include "engine/shell/panels.h"
#include "engine/shell/shell_events.h"
#include "tests/net/debug_tool.h"

namespace {

class DebugSessionTest : public DebugServerFixture {};

// A UDP receiver on a loopback port of its own.
class PingListener {
public:
    PingListener() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t length = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
    }
    ~PingListener() { close(fd); }
    // The next datagram, waiting up to the deadline; empty when none came.
    std::vector<uint8_t> Next(std::chrono::milliseconds wait) {
        const auto end = DebugClock::now() + wait;
        uint8_t b[256];
        do {
            const ssize_t n = recv(fd, b, sizeof b, 0);
            if (n >= 0) return std::vector<uint8_t>(b, b + n);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (DebugClock::now() < end);
        return {};
    }
    int fd = -1;
    int32_t port = 0;
};

TEST_F(DebugSessionTest, ThePingGoesOutUntilAToolLogsIn) {
    PingListener listener;
    Debug_DeleteServer();
    Debug_SetPingAddress("127.0.0.1", listener.port);
    ASSERT_TRUE(DbgServer(0));
    EXPECT_EQ(CountLines("DebuggerCreateIPSocket"), 1);
    ASSERT_GE(Debugger.pingSocket, 0);

    Debug_Update();
    std::vector<uint8_t> expected(12);
    WriteWordLE(expected.data(), kPacketMagic);
    WriteWordLE(expected.data() + 4, kPacketHeaderSize);
    WriteWordLE(expected.data() + 8, 8);
    for (char c : std::string("VTS:Ping")) expected.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(listener.Next(std::chrono::seconds(2)), expected);
    // At most one ping each half second.
    Debug_Update();
    EXPECT_TRUE(listener.Next(std::chrono::milliseconds(50)).empty());
    EXPECT_EQ(CountLines("PingIP 127.0.0.1 Port:" + std::to_string(listener.port)), 1);
    EXPECT_EQ(CountLines("---sent= 20"), 1);

    DebugTool tool(Debug_Server()->Port());
    ASSERT_TRUE(tool.LogIn());
    EXPECT_EQ(Debugger.pingSocket, -1);
    EXPECT_EQ(LinesStarting("DebuggerDestroyIPSocket "), 1);
    Debugger.lastPing = {};  // a ping would be due
    Debug_Update();
    EXPECT_TRUE(listener.Next(std::chrono::milliseconds(50)).empty());
}

TEST_F(DebugSessionTest, APausedGameWaitsForTheToolToStepResumeOrGo) {
    // No server: nothing could resume the game, so it does not wait.
    Debug_DeleteServer();
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_FALSE(Debugger.paused);
    ASSERT_TRUE(DbgServer(0));

    DebugTool tool(Debug_Server()->Port());
    ASSERT_TRUE(tool.LogIn());
    tool.Send(DebugRequest(DEBUG_CMD_RESUME));
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_FALSE(Debugger.paused);

    tool.Send(DebugRequest(DEBUG_CMD_STEP, DebugWords({1})));
    EXPECT_TRUE(Debug_WaitWhilePaused());
    EXPECT_EQ(VMDebug.stepMode, VM_STEP_OVER);

    // While it waits, the tool's reads are answered.
    VMDebug_ClearStep();
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    tool.Send(DebugRequest(DEBUG_CMD_RESUME));
    EXPECT_FALSE(Debug_WaitWhilePaused());
    tool.pollsServer = false;
    EXPECT_EQ(tool.Reply().size(), 16u);

    Debugger.toolFlag = false;
    tool.Close();
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_TRUE(Debugger.toolFlag);  // a disconnect sets it
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debugger.paused);
}

TEST_F(DebugSessionTest, AHeldGameTakesTheDesktopsEventsAndEndsTheHoldOnItsQuit) {
    auto video = std::make_unique<TNullVideo>();
    video->QueueEvent(VideoEvent{.kind = VideoEventKind::Quit});
    Engine.video = std::move(video);
    DebugTool tool(port);
    ASSERT_TRUE(tool.LogIn());
    tool.pollsServer = false;
    // Should the hold miss the quit, the tool resumes the game once the
    // patience runs out, so that the failure shows instead of a hang.
    std::mutex m;
    std::condition_variable cv;
    bool returned = false;
    std::thread rescue([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, kTestPatience, [&] { return returned; }))
            tool.Send(DebugRequest(DEBUG_CMD_RESUME));
    });
    const bool step = Debug_WaitWhilePaused();
    {
        std::lock_guard lock(m);
        returned = true;
    }
    cv.notify_one();
    rescue.join();
    EXPECT_FALSE(step);
    EXPECT_TRUE(ShellEvents.quitRequested);  // the close button was taken
    EXPECT_TRUE(Debugger.paused);            // not resumed: the game is ending
    ShellEvents = CShellEvents{};
    Engine.video.reset();
}

TEST_F(DebugSessionTest, PauseAndResumePauseAndResumeTheProfiler) {
    Profiler_Start(nullptr, 0);
    Profiler_SetActive(true);
    DebugTool tool(port);
    ASSERT_TRUE(tool.LogIn());
    tool.Send(DebugRequest(DEBUG_CMD_PAUSE));
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply().size(), 16u);
    EXPECT_TRUE(Profiler.paused);
    EXPECT_TRUE(Profiler.enabled);  // paused, not switched off
    tool.Send(DebugRequest(DEBUG_CMD_RESUME));
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply().size(), 16u);
    EXPECT_FALSE(Profiler.paused);
    EXPECT_TRUE(Profiler.enabled);
    Profiler_Free();
}

TEST_F(DebugSessionTest, ARestartStartsTheFirstRoomOnceTheGameIsNotPaused) {
    const int32_t order[] = {3, 1};
    Room_SetRoomOrder(order, 2);
    DebugTool tool(port);
    ASSERT_TRUE(tool.LogIn());
    tool.Send(DebugRequest(DEBUG_CMD_PAUSE));
    tool.Send(DebugRequest(DEBUG_CMD_RESTART));
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply().size(), 16u);
    Debug_Update();
    EXPECT_TRUE(Debugger.restartPending);  // held while paused
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_NONE);
    tool.Send(DebugRequest(DEBUG_CMD_RESUME));
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply().size(), 16u);
    Debug_Update();
    EXPECT_FALSE(Debugger.restartPending);
    EXPECT_EQ(FrameLoop.pendingRoom, 3);
    // A room change already under way is left as it is.
    FrameLoop.pendingRoom = 1;
    tool.Send(DebugRequest(DEBUG_CMD_RESTART));
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply().size(), 16u);
    Debug_Update();
    EXPECT_FALSE(Debugger.restartPending);
    EXPECT_EQ(FrameLoop.pendingRoom, 1);
    FrameLoop.pendingRoom = PENDING_ROOM_NONE;
    Room_FreeAll();
}

TEST_F(DebugSessionTest, AnErrorWhileAToolIsConnectedHoldsTheGameAndIsSentToTheTool) {
    DebugTool tool(port);
    ASSERT_TRUE(tool.LogIn());
    // The resume is waiting when the error box holds the game: the box goes
    // on once it is read, the ping after it answered by the box's own polls.
    std::vector<uint8_t> both = DebugRequest(DEBUG_CMD_RESUME);
    const std::vector<uint8_t> ping = DebugRequest(DEBUG_CMD_PING);
    both.insert(both.end(), ping.begin(), ping.end());
    tool.Send(both);  // one write: both are read by the same poll
    ShowErrorWindowM("the sky fell");
    EXPECT_FALSE(Debugger.paused);
    tool.pollsServer = false;
    EXPECT_EQ(tool.Receive(16).size(), 16u);
    tool.pollsServer = true;
    tool.Send(DebugRequest(DEBUG_CMD_VM_STATE));
    const std::vector<uint8_t> reply = tool.Reply();
    const std::string text(reply.begin(), reply.end());
    EXPECT_NE(text.find(std::string("the sky fell\0", 13)), std::string::npos);
}

TEST_F(DebugSessionTest, ThePollThreadAnswersWhileTheMainThreadIsHeld) {
    Profiler_Start(nullptr, 0);
    DebugTool tool(port);
    ASSERT_TRUE(tool.LogIn());
    Debug_StartPollThread();
    EXPECT_TRUE(Profiler.paused);
    tool.pollsServer = false;  // the main thread is held: only the thread polls
    for (int k = 0; k < 3; ++k) {
        tool.Send(DebugRequest(DEBUG_CMD_PING));
        EXPECT_EQ(tool.Reply(), DebugWords({kDebuggerMagic, 16, 15, 0xFFFFFFFFu}));
    }
    Debug_StopPollThread();
    EXPECT_FALSE(Profiler.paused);
    // Stopped: nothing answers until the main thread polls again.
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_TRUE(tool.Receive(4, std::chrono::milliseconds(100)).empty());
    tool.pollsServer = true;
    EXPECT_EQ(tool.Reply().size(), 16u);
    Profiler_Free();
}

TEST_F(DebugSessionTest, CapturedTextStopsAtItsBound) {
    Debug_CaptureOutput("not capturing\n");
    EXPECT_TRUE(Debugger.capturedOutput.empty());
    Debugger.capturing = true;
    Debug_CaptureOutput("first\n");
    Debug_CaptureOutput(std::string(40000, 'x').c_str());
    Debug_CaptureOutput("dropped\n");
    EXPECT_EQ(Debugger.capturedOutput.size(), DEBUG_CAPTURE_TEXT);
    EXPECT_EQ(Debugger.capturedOutput.compare(0, 6, "first\n"), 0);
}

}  // namespace

// The remote debugger's server over loopback with a tool played by the test:
// login, the requests answered in their framing, disconnect; and hostile
// tools (bad logins, bad lengths, unknown requests, a second tool, one that
// never reads its replies) refused with a line that says why, the runner
// unharmed; a tool that reconnects at once is no second tool. The runner
// itself never starts the server.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/debug_protocol.h"
#include "engine/net/debug_requests.h"
#include "engine/net/debug_server.h"
#include "engine/net/debugger_hooks.h"
#include "engine/net/packet_format.h"
#include "engine/runtime/instance.h"
#include "engine/script/vm/vm_debug_run.h"
#include "tests/net/debug_tool.h"

namespace {

class DebugServerTest : public DebugServerFixture {};

TEST_F(DebugServerTest, TheRunnerNeverStartsOne) {
    Debug_DeleteServer();
    Debug_InitRemoteInterface();
    Debug_Update();
    EXPECT_EQ(Debug_Server(), nullptr);
    EXPECT_EQ(CountLines("Creating Debugger server port:0"), 1);  // this fixture's own start
}

TEST_F(DebugServerTest, ASessionLogsInIsAnsweredAndDisconnects) {
    CInstance instance(12.0f, 34.0f, 100007, 3, false);
    InstanceIdMap().Insert(instance.i_id, &instance);
    DebugTool tool(port);
    ASSERT_TRUE(tool.connected);
    ASSERT_TRUE(tool.LogIn());
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(CountLines("Debugger connected"), 1);

    // Ping: the fixed 16-byte reply.
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply(), DebugWords({kDebuggerMagic, 16, 15, 0xFFFFFFFFu}));

    // Pause, then the frame state says so and carries the frame's tags.
    tool.Send(DebugRequest(DEBUG_CMD_PAUSE));
    Debug_AddTag(3, "surface made");
    tool.Send(DebugRequest(DEBUG_CMD_FRAME_STATE, DebugWords({77, 0})));
    std::vector<uint8_t> r = tool.Reply();
    ASSERT_GE(r.size(), 20u);
    EXPECT_EQ(ReadWordLE(r.data()), kDebuggerMagic);
    EXPECT_EQ(ReadWordLE(r.data() + 4), r.size());
    EXPECT_EQ(ReadWordLE(r.data() + 8), 1u);
    EXPECT_EQ(ReadWordLE(r.data() + 12), 1u);  // paused
    EXPECT_EQ(ReadWordLE(r.data() + 16), 77u);  // the request's word back
    const std::string reply(r.begin(), r.end());
    EXPECT_NE(reply.find(std::string("surface made\0", 13)), std::string::npos);
    EXPECT_TRUE(Debugger.tags.empty());  // sent, so emptied

    // An instance by id: found with its variables, a missing one as 0.
    tool.Send(DebugRequest(DEBUG_CMD_INSTANCES, DebugWords({2, 100007, 100008})));
    r = tool.Reply();
    ASSERT_GE(r.size(), 20u);
    EXPECT_EQ(ReadWordLE(r.data() + 12), 100007u);
    EXPECT_EQ(ReadWordLE(r.data() + 16), 1u);
    EXPECT_EQ(ReadWordLE(r.data() + r.size() - 8), 100008u);
    EXPECT_EQ(ReadWordLE(r.data() + r.size() - 4), 0u);

    // The game's structure: its sections in order, tags in reverse bytes.
    tool.Send(DebugRequest(DEBUG_CMD_GAME_STRUCTURE));
    r = tool.Reply();
    const std::string game(r.begin(), r.end());
    size_t last = 0;
    for (const char* section : {"_REV", "EDOC", "_JBO", "TRCS", "CNUF", "DOCC", "NLMT"}) {
        const size_t at = game.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        EXPECT_GT(at, last) << section;
        last = at;
    }
    EXPECT_EQ(LinesStarting("Debug_SendGameStructure: packet size "), 1);

    // A batch: each command's number, then its reply.
    std::vector<uint8_t> batch = DebugWords({2, DEBUG_CMD_PING, DEBUG_CMD_INSTANCES, 1, 100007});
    tool.Send(DebugRequest(DEBUG_CMD_BATCH, batch));
    r = tool.Reply();
    ASSERT_GE(r.size(), 32u);
    EXPECT_EQ(ReadWordLE(r.data() + 12), DEBUG_CMD_PING);
    EXPECT_EQ(ReadWordLE(r.data() + 16), 0xFFFFFFFFu);
    EXPECT_EQ(ReadWordLE(r.data() + 20), DEBUG_CMD_INSTANCES);
    EXPECT_EQ(ReadWordLE(r.data() + 24), 100007u);

    // The debug companion file: none.
    tool.Send(DebugRequest(DEBUG_CMD_DEBUG_FILE));
    EXPECT_EQ(tool.Reply(), DebugWords({kDebuggerMagic, 12, 0}));

    // Resume, step and restart change the state; breakpoints are kept.
    tool.Send(DebugRequest(DEBUG_CMD_BREAKPOINTS, [] {
        CDebugWriter w;
        w.U32(1);
        w.U64(42);
        w.U32(1);
        w.U32(0);
        return w.Data();
    }()));
    tool.Send(DebugRequest(DEBUG_CMD_STEP, DebugWords({2})));
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply().size(), 16u);  // everything before it was handled
    EXPECT_FALSE(Debugger.paused);
    EXPECT_EQ(VMDebug.stepMode, VM_STEP_OUT);
    ASSERT_EQ(VMDebug.breakpoints.size(), 1u);
    EXPECT_EQ(VMDebug.breakpoints.count(42), 1u);

    // The tool leaves: not connected, the game runs on.
    tool.Send(DebugRequest(DEBUG_CMD_PAUSE));
    tool.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(tool.Reply().size(), 16u);
    EXPECT_TRUE(Debugger.paused);
    tool.Close();
    const auto end = DebugClock::now() + kDebugDeadline;
    while (Debug_IsConnected() && DebugClock::now() < end) Debug_Update();
    EXPECT_FALSE(Debug_IsConnected());
    EXPECT_FALSE(Debugger.paused);
    EXPECT_EQ(CountLines("Debugger disconnected"), 1);
    InstanceIdMap().Delete(instance.i_id);
}

TEST_F(DebugServerTest, QuitDeletesTheServerOnceTheToolIsGone) {
    {
        DebugTool tool(port);
        ASSERT_TRUE(tool.LogIn());
        tool.Send(DebugRequest(DEBUG_CMD_QUIT));
        tool.Send(DebugRequest(DEBUG_CMD_PING));
        EXPECT_EQ(tool.Reply().size(), 16u);
        EXPECT_TRUE(Debugger.quit);
        EXPECT_NE(Debug_Server(), nullptr);  // not while it is connected
    }
    const auto end = DebugClock::now() + kDebugDeadline;
    while (Debug_Server() && DebugClock::now() < end) Debug_Update();
    EXPECT_EQ(Debug_Server(), nullptr);
    EXPECT_EQ(CountLines("Got Debugger quit command"), 1);
    EXPECT_EQ(CountLines("Killing debug server"), 1);
}

// Each hostile tool is refused with its reason; the server then takes the
// next tool and answers it.
TEST_F(DebugServerTest, HostileToolsAreRefusedAndTheServerCarriesOn) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;  // after the login
        const char* drop;            // the reason, "" when the connection stays
        const char* line;            // the console line
    };
    std::vector<uint8_t> truncated = DebugRequest(DEBUG_CMD_INSTANCES, DebugWords({1000}));
    std::vector<uint8_t> badBatch = DebugRequest(DEBUG_CMD_BATCH, DebugWords({2, DEBUG_CMD_PAUSE, 0}));
    std::vector<uint8_t> badString = DebugRequest(DEBUG_CMD_SET_VALUE, DebugWords({0, 1, 2, 3, 1, 0xFFFFFF}));
    const Case cases[] = {
        {"size above the bound", DebugWords({kDebuggerMagic, kDebugRequestTag, kDebugMaxRequest + 1, 15}),
         "request size 1048577 outside 16 .. 1048576", "Debugger connection closed: request size"},
        {"size below the header", DebugWords({kDebuggerMagic, kDebugRequestTag, 8, 15}),
         "request size 8 outside 16 .. 1048576", "Debugger connection closed: request size"},
        {"not a request", DebugWords({kPacketMagic, 12, 4, 0}), "not a debugger request (bad magic)",
         "Debugger connection closed: not a debugger request"},
        {"unknown request", DebugRequest(99), "", "ProcessDebugPacket called with unknown command 99"},
        {"count beyond the data", truncated, "", "Debugger request 7 refused: count 1000 larger than the request"},
        {"write command in a batch", badBatch, "", "Debug_ReadCommand: unknown command 3"},
        {"string beyond the data", badString, "", "Debugger request 17 refused: a string past the end"},
        {"watch references beyond the data", DebugRequest(DEBUG_CMD_WATCHES, DebugWords({1, 0xFFFFFFFFu, 0, 0x10000000u, 0})),
         "", "Debugger request 10 refused: count 268435456 larger than the request"},
        {"watch code beyond the data", DebugRequest(DEBUG_CMD_WATCHES, DebugWords({1, 0xFFFFFFFFu, 4096, 0, 0})), "",
         "Debugger request 10 refused: "},
        {"structure kind outside 0 .. 5", DebugRequest(DEBUG_CMD_STRUCTURES, DebugWords({1, 6, 0, 0})), "",
         "Debugger request 13 refused: data-structure kind 6 outside 0 .. 5"},
        {"array count beyond the data", DebugRequest(DEBUG_CMD_ARRAYS, DebugWords({2, 0, 0, 0})), "",
         "Debugger request 12 refused: count 2 larger than the request"},
        {"step mode outside 0 .. 2", DebugRequest(DEBUG_CMD_STEP, DebugWords({7})), "",
         "Debugger request 6 refused: step mode 7 outside 0 .. 2"},
        {"set-value kind outside 0 .. 5", DebugRequest(DEBUG_CMD_SET_VALUE, DebugWords({6, 0, 0, 0, 0, 0, 0})), "",
         "Debugger request 17 refused: value kind 6 outside 0 .. 5"},
    };
    for (const Case& c : cases) {
        ClearLog();
        DebugTool tool(port);
        ASSERT_TRUE(tool.LogIn()) << c.what;
        tool.Send(c.bytes);
        if (*c.drop) {
            EXPECT_TRUE(tool.Closed()) << c.what;
            EXPECT_EQ(Debug_Server()->LastDrop(), c.drop) << c.what;
        } else {
            tool.Send(DebugRequest(DEBUG_CMD_PING));
            EXPECT_EQ(tool.Reply(), DebugWords({kDebuggerMagic, 16, 15, 0xFFFFFFFFu})) << c.what;
        }
        EXPECT_EQ(LinesStarting(c.line), 1) << c.what << "\n" << Log();
        tool.Close();
        const auto end = DebugClock::now() + kDebugDeadline;
        while (Debug_Server()->HasClient() && DebugClock::now() < end) Debug_Update();
    }
}

TEST_F(DebugServerTest, BadLoginsSecondToolsAndSilentToolsAreDropped) {
    {
        DebugTool tool(port);
        ASSERT_EQ(tool.Receive(kGreetingSize).size(), static_cast<size_t>(kGreetingSize));
        tool.Send(DebugWords({1, 2, 16, 0}));
        EXPECT_EQ(tool.Receive(kRefusalSize), std::vector<uint8_t>(kRefusal, kRefusal + kRefusalSize));
        EXPECT_TRUE(tool.Closed());
        EXPECT_EQ(Debug_Server()->LastDrop(), "bad login");
        EXPECT_FALSE(Debug_IsConnected());
    }
    {
        Debug_Server()->loginTimeout = std::chrono::milliseconds(300);
        DebugTool silent(port);  // connects, never logs in
        EXPECT_TRUE(silent.Closed());
        EXPECT_EQ(Debug_Server()->LastDrop(), "no login in time");
    }
    DebugTool first(port);
    ASSERT_TRUE(first.LogIn());
    DebugTool second(port);
    EXPECT_EQ(second.Receive(kRefusalSize), std::vector<uint8_t>(kRefusal, kRefusal + kRefusalSize));
    EXPECT_TRUE(second.Closed());
    EXPECT_EQ(CountLines("Debugger connection refused: a debugger is already connected"), 1);
    first.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(first.Reply().size(), 16u);
}

// A tool that closes its connection and connects again before the server
// polls is taken: its end, unread when the new connection comes, is read
// first, so the new connection is no second tool.
TEST_F(DebugServerTest, AToolThatReconnectsAtOnceIsTakenNotRefused) {
    DebugTool first(port);
    ASSERT_TRUE(first.LogIn());
    first.Send(DebugRequest(DEBUG_CMD_PING));
    first.Close();
    DebugTool again(port);
    ASSERT_TRUE(again.LogIn()) << Log();
    again.Send(DebugRequest(DEBUG_CMD_PING));
    EXPECT_EQ(again.Reply().size(), 16u);
    EXPECT_TRUE(Debug_IsConnected());
    EXPECT_EQ(CountLines("Debugger connection refused: a debugger is already connected"), 0);
    const std::string log = Log();
    const size_t left = log.find("Debugger disconnected");
    ASSERT_NE(left, std::string::npos) << log;
    EXPECT_NE(log.find("Debugger connected", left), std::string::npos) << log;
}

TEST_F(DebugServerTest, AToolThatNeverReadsIsDroppedAtTheReplyBound) {
    Debug_Server()->maxPending = 256 << 10;
    DebugTool tool(port);
    ASSERT_TRUE(tool.LogIn());
    int small = 4096;
    setsockopt(tool.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // Batches of state reads (about 32 KiB of replies each), never read:
    // the replies outgrow what the system buffers and pile up.
    std::vector<uint32_t> words = {kDebugMaxBatch};
    words.insert(words.end(), kDebugMaxBatch, DEBUG_CMD_VM_STATE);
    CDebugWriter batch;
    for (uint32_t w : words) batch.U32(w);
    const std::vector<uint8_t> one = DebugRequest(DEBUG_CMD_BATCH, batch.Data());
    std::vector<uint8_t> many;
    for (int i = 0; i < 400; ++i) many.insert(many.end(), one.begin(), one.end());
    const auto end = DebugClock::now() + kDebugDeadline;
    size_t sent = 0;
    while (sent < many.size() && DebugClock::now() < end && Debug_Server()->HasClient()) {
        const ssize_t n = send(tool.fd, many.data() + sent, many.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<size_t>(n);
        Debug_Update();
    }
    while (Debug_Server()->HasClient() && DebugClock::now() < end) Debug_Update();
    EXPECT_FALSE(Debug_Server()->HasClient());
    EXPECT_EQ(Debug_Server()->LastDrop(), "replies not read");
    EXPECT_EQ(CountLines("Debugger connection closed: more than 262144 reply bytes not read"), 1);
}

}  // namespace

// The development download's states over a loopback HTTP server: the first
// tick stores the default host and port, the next starts the download; a
// good package gives its game, bad ones and failing servers leave the
// panel's message and go back to the first state; nothing lands outside the
// save area.
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/runtime/timing.h"
#include "engine/shell/dev_download.h"
#include "engine/support/save_area.h"
#include "platform/http/http_client.h"
#include "tests/common/engine_clock.h"
#include "tests/common/file_areas.h"
#include "tests/common/loopback_http_server.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

std::string ZipOf(const TempDir& dir, const Entries& entries) {
    const std::string path = dir.File("made.zip");
    std::remove(path.c_str());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return "";
    for (const auto& [name, contents] : entries)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, contents.data(), contents.size(), 0),
                     ZIP_FL_ENC_UTF_8);
    if (entries.empty()) {
        // libzip writes no file for an archive without entries: the bare
        // end-of-directory record is one.
        zip_discard(z);
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    }
    zip_close(z);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DevDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        HttpClientSettings settings;
        settings.totalTimeoutMs = 400;
        std::string error;
        saved = std::move(Engine.http);
        Engine.http = HttpClient_CreateCurl(settings, &error);
        ASSERT_TRUE(Engine.http) << error;
        DevDownload_Reset();
    }
    void TearDown() override {
        UseSystemClock();
        DevDownload_Reset();
        Engine.http = std::move(saved);
    }
    void StoreServer(int port) {
        areas.save.Write(kRunnerSettingsFile, std::string("[Download]\nhost_ip_address_preference=127.0.0.1\n") +
                                                  "host_port_preference=" + std::to_string(port) +
                                                  "\n");
    }
    // Steps from state 0 until the state machine is back in 0 or found a
    // game; the states passed through, 0 first.
    std::vector<int32_t> Run() {
        std::vector<int32_t> states{kDownloadSetup};
        int32_t state = kDownloadSetup;
        for (int guard = 0; guard < 5000; ++guard) {
            const int32_t next = DevDownload_Step(state);
            if (next == state && (state == kDownloadWaiting || state == kDownloadUnpack))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (next != state) states.push_back(next);
            state = next;
            if (state == kDownloadSetup || state == kDownloadGameFound) break;
        }
        return states;
    }

    ScopedFileAreas areas;
    std::unique_ptr<IHttpClient> saved;
};

TEST_F(DevDownloadTest, TheFirstTickStoresTheDefaultsAndTheSecondStartsTheDownload) {
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
    const std::string settings = areas.save.Read(kRunnerSettingsFile);
    EXPECT_NE(settings.find("host_ip_address_preference=\"127.0.0.1\""), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("host_port_preference=\"51268\""), std::string::npos) << settings;
    EXPECT_FALSE(DevDownload.panel.visible);
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadWaiting);
    EXPECT_TRUE(DevDownload.panel.visible);
    EXPECT_EQ(DevDownload.panel.label, "127.0.0.1 port 51268");
    EXPECT_EQ(DevDownload.panel.message, "Connecting...");
}

TEST_F(DevDownloadTest, PackagesAndServersGiveTheGameOrTheirMessage) {
    const std::string game = "game bytes";
    struct Case {
        const char* name;
        int status;        // 0: no answer, -1: dripping
        std::string body;  // the package
        std::vector<int32_t> states;
        const char* message;  // "" when the game is found
    };
    const std::vector<Case> cases = {
        {"good", 200, ZipOf(areas.bundle, {{"assets/game.ios", game}, {"assets/splash.png", "p"}}),
         {0, 1, 2, 3, 5}, ""},
        {"no game", 200, ZipOf(areas.bundle, {{"assets/other.ios", "x"}}), {0, 1, 2, 3, 0},
         "Not an iOS package, will retry..."},
        {"empty", 200, ZipOf(areas.bundle, {}), {0, 1, 2, 3, 0}, "Error on Expand, will retry..."},
        {"not a zip", 200, "plain text, no archive", {0, 1, 2, 3, 0},
         "Error on Expand, will retry..."},
        {"climbing", 200,
         ZipOf(areas.bundle, {{"../../escape.ios", "x"}, {"/abs/game.ios", "x"},
                              {"assets/../../../assets/game.ios", game}}),
         {0, 1, 2, 3, 0}, "Not an iOS package, will retry..."},
        {"server error", 404, "missing", {0, 1, 4, 0}, "The server answered HTTP status 404"},
        {"never answers", 0, "", {0, 1, 4, 0}, "Timeout was reached"},
        {"drips", -1, std::string(64, 'x'), {0, 1, 4, 0}, "Timeout was reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server([&](const HttpTestRequest& q, HttpTestReply& reply) {
            EXPECT_EQ(q.path, "/GameAssetsMac.zip");
            if (c.status == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
            else if (c.status < 0)
                reply.SendSlowly(200, c.body, 8, 100);
            else
                reply.Send(c.status, c.body);
        });
        StoreServer(server.Port());
        DevDownload_Reset();
        EXPECT_EQ(Run(), c.states);
        if (*c.message) {
            EXPECT_EQ(DevDownload.panel.message, c.message);
            EXPECT_TRUE(DevDownload.panel.visible);
            EXPECT_TRUE(DevDownload.gamePath.empty());
        } else {
            EXPECT_EQ(DevDownload.gamePath, areas.save.File("game/assets/game.ios"));
            EXPECT_EQ(areas.save.Read("game/assets/game.ios"), game);
            EXPECT_FALSE(DevDownload.panel.visible);
        }
        // Nothing outside the save area's game folder.
        EXPECT_FALSE(std::ifstream(areas.save.Path() + "/../escape.ios").good());
        EXPECT_FALSE(std::ifstream(areas.save.File("escape.ios")).good());
        EXPECT_FALSE(std::ifstream("/abs/game.ios").good());
    }
}

TEST_F(DevDownloadTest, AFailureMessageStaysUntilTheRetryOrTheRestartKey) {
    LoopbackHttpServer server(
        [](const HttpTestRequest&, HttpTestReply& reply) { reply.Send(500, "down"); });
    StoreServer(server.Port());
    ASSERT_EQ(Run(), (std::vector<int32_t>{0, 1, 4, 0}));
    // The message is kept while the retry waits...
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
    EXPECT_EQ(DevDownload.panel.message, "The server answered HTTP status 500");
    // ...and the restart key starts again at once.
    DevDownload_Restart();
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadWaiting);
    EXPECT_EQ(DevDownload.panel.message, "Connecting...");
}

// Under a virtual clock the engine's time runs ahead of the server's: the
// retry still waits its seconds in real time.
TEST_F(DevDownloadTest, TheRetryWaitsInRealTimeUnderAVirtualClock) {
    LoopbackHttpServer server(
        [](const HttpTestRequest&, HttpTestReply& reply) { reply.Send(500, "down"); });
    StoreServer(server.Port());
    VirtualClock& clock = UseClock<VirtualClock>();
    ASSERT_EQ(Run(), (std::vector<int32_t>{0, 1, 4, 0}));
    clock.SleepMicros(60 * 1000000);
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
    EXPECT_EQ(DevDownload.panel.message, "The server answered HTTP status 500");
}

TEST_F(DevDownloadTest, AHostOrPortThatWouldChangeTheAddressIsRefused) {
    for (const char* line : {"host_ip_address_preference=evil.example/x?\nhost_port_preference=80",
                             "host_ip_address_preference=127.0.0.1\nhost_port_preference=80@h",
                             "host_ip_address_preference=127.0.0.1\nhost_port_preference=70000"}) {
        SCOPED_TRACE(line);
        areas.save.Write(kRunnerSettingsFile, std::string("[Download]\n") + line + "\n");
        DevDownload_Reset();
        EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
        EXPECT_EQ(DevDownload.request, 0);
        EXPECT_NE(DevDownload.panel.message.find("Bad host or port"), std::string::npos);
    }
}

// The package unpacks on a worker while the ticks go on: the tick that
// starts it returns at once, later ticks (frames of a virtual clock) find
// it running until one finds it done and takes the game. Every file lands
// whole, with no copy left beside it.
TEST_F(DevDownloadTest, AnArchiveOfManyFilesUnpacksWhileTheTicksGoOn) {
    Entries entries{{"assets/game.ios", "game bytes"}};
    for (int i = 0; i < 500; ++i) entries.push_back({"assets/f" + std::to_string(i) + ".txt", std::to_string(i)});
    areas.save.Write("made.zip", ZipOf(areas.bundle, entries));
    DevDownload_Reset(areas.save.File("made.zip"));
    VirtualClock& clock = UseClock<VirtualClock>();
    const int64_t start = Timing_Time();
    EXPECT_EQ(DevDownload_Step(kDownloadUnpack), kDownloadUnpack);
    int ticks = 1;
    int32_t state = kDownloadUnpack;
    for (; state == kDownloadUnpack && ticks < 100000; ++ticks) {
        clock.SleepMicros(16667);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        state = DevDownload_Step(state);
    }
    EXPECT_EQ(state, kDownloadGameFound);
    // At least one tick between the starting one and the taking one found
    // the worker still at it: an unpacking done inside a tick has none.
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(Timing_Time() - start, int64_t{16667} * (ticks - 1));
    EXPECT_EQ(DevDownload.gamePath, areas.save.File("game/assets/game.ios"));
    EXPECT_FALSE(DevDownload.unpack);
    for (int i = 0; i < 500; i += 7) EXPECT_EQ(areas.save.Read("game/assets/f" + std::to_string(i) + ".txt"), std::to_string(i));
    int copies = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(areas.save.Path()))
        copies += SaveArea_IsPartialWrite(entry.path().filename().c_str()) ? 1 : 0;
    EXPECT_EQ(copies, 0);
}

// A restart during the unpacking waits for it and drops its result.
TEST_F(DevDownloadTest, ARestartDuringTheUnpackingWaitsForIt) {
    areas.save.Write("made.zip", ZipOf(areas.bundle, {{"assets/game.ios", "game bytes"}}));
    DevDownload_Reset(areas.save.File("made.zip"));
    EXPECT_EQ(DevDownload_Step(kDownloadUnpack), kDownloadUnpack);
    DevDownload_Restart();
    for (int guard = 0; guard < 100000 && DevDownload.unpack; ++guard) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
    }
    EXPECT_FALSE(DevDownload.unpack);
    EXPECT_TRUE(DevDownload.gamePath.empty());
}

}  // namespace

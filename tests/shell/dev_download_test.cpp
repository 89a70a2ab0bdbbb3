// The development download's states over a loopback HTTP server: the first
// tick stores the default host and port, the next starts the download; a
// good package gives its game, bad ones and failing servers leave the
// panel's message and go back to the first state; nothing lands outside the
// save area.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"
#include "engine/shell/dev_download.h"
#include "engine/support/save_area.h"
#include "platform/http/http_client.h"
#include "tests/common/engine_clock.h"
#include "tests/common/file_areas.h"
#include "tests/common/loopback_http_server.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The archive's bytes; stored entries keep their contents as they are, so
// a test can find them and damage one. Entries named in links are symbolic
// links (their contents the link's target) by their Unix attributes.
std::string ZipOf(const TempDir& dir, const Entries& entries, bool stored = false,
                  const std::set<std::string>& links = {}) {
    const std::string path = dir.File("made.zip");
    std::remove(path.c_str());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return "";
    for (const auto& [name, contents] : entries) {
        const zip_int64_t index = zip_file_add(
            z, name.c_str(), zip_source_buffer(z, contents.data(), contents.size(), 0), ZIP_FL_ENC_UTF_8);
        if (stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (links.count(name))
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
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

// The archive with one byte of a stored entry's contents changed: it still
// opens and inflates, and only its CRC tells.
std::string Damaged(std::string zip, const std::string& contents) {
    const size_t at = zip.find(contents);
    if (at != std::string::npos) zip[at] ^= 0x20;
    return zip;
}

// The archive with the size its central directory declares for the entry
// changed: it opens as before, and the size is all an unpacker sees of it
// before it inflates.
std::string Declaring(std::string zip, const std::string& entry, uint32_t size) {
    for (size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(zip[at + k])); };
        const uint32_t nameLength = byte(28) | byte(29) << 8;
        if (zip.compare(at + 46, nameLength, entry) != 0) continue;
        for (int k = 0; k < 4; ++k) zip[at + 24 + static_cast<size_t>(k)] = static_cast<char>(size >> (8 * k));
    }
    return zip;
}

// Bytes no compression shrinks.
std::string Noise(size_t n) {
    std::string bytes(n, '\0');
    uint32_t x = 2463534242u;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return bytes;
}

// The bytes of the files below root, copies being written included: what a
// small disk under the save area holds.
int64_t BytesBelow(const std::string& root) {
    int64_t used = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error))
        if (entry.is_regular_file(error)) used += static_cast<int64_t>(entry.file_size(error));
    return used;
}

// While one lives, the save area is a disk of capacity bytes: a write that
// would pass it fails with ENOSPC. Removing files makes room again.
class SmallDisk {
public:
    SmallDisk(const std::string& root, int64_t capacity) : m_capacity(capacity) {
        SaveArea_SetWriteCheck([this, root](const std::string&, size_t bytes) {
            return BytesBelow(root) + static_cast<int64_t>(bytes) > m_capacity.load() ? ENOSPC : 0;
        });
    }
    ~SmallDisk() { SaveArea_SetWriteCheck({}); }
    void Grow(int64_t capacity) { m_capacity = capacity; }

private:
    std::atomic<int64_t> m_capacity;
};

class DevDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        saved = std::move(Engine.http);
        UseClient(HttpClientSettings{}.totalTimeoutMs);
        DevDownload_Reset();
        DevDownload_SetRetryClock(&retryClock);
    }
    void TearDown() override {
        UseSystemClock();
        DevDownload_Reset();
        DevDownload_SetRetryClock(nullptr);
        Engine.http = std::move(saved);
    }
    // A client whose transfers end after ms: short only where the server
    // never answers in time, so no answer races it however busy the
    // machine is.
    void UseClient(int64_t totalTimeoutMs) {
        HttpClientSettings settings;
        settings.totalTimeoutMs = totalTimeoutMs;
        std::string error;
        Engine.http = HttpClient_CreateCurl(settings, &error);
        ASSERT_TRUE(Engine.http) << error;
    }
    void StoreServer(int port) {
        areas.save.Write(kRunnerSettingsFile, std::string("[Download]\nhost_ip_address_preference=127.0.0.1\n") +
                                                  "host_port_preference=" + std::to_string(port) +
                                                  "\n");
    }
    // Steps from state 0 until the state machine is back in 0 or found a
    // game; the states passed through, 0 first.
    // The transfer's own timeout and the unpacking's end stop it, however
    // many ticks they take.
    std::vector<int32_t> Run() {
        std::vector<int32_t> states{kDownloadSetup};
        int32_t state = kDownloadSetup;
        do {
            const int32_t next = DevDownload_Step(state);
            if (next == state && (state == kDownloadWaiting || state == kDownloadUnpack))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (next != state) states.push_back(next);
            state = next;
        } while (state != kDownloadSetup && state != kDownloadGameFound);
        return states;
    }

    ScopedFileAreas areas;
    // The retry's seconds pass only when a test moves it on.
    VirtualClock retryClock;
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
        {"damaged", 200,
         Damaged(ZipOf(areas.bundle, {{"assets/game.ios", "other game"}, {"assets/splash.png", "splash bytes"}}, true),
                 "splash bytes"),
         {0, 1, 2, 3, 0}, "The package's entry assets/splash.png is damaged, will retry..."},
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
        {"drips", -1, "", {0, 1, 4, 0}, "Timeout was reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A server that never answers, or never ends its answer, meets a
        // short timeout; every other answer a long one.
        UseClient(c.status <= 0 ? 400 : HttpClientSettings{}.totalTimeoutMs);
        // Raised once the case is done: a held answer then ends.
        TestSignal hold;
        LoopbackHttpServer server([&](const HttpTestRequest& q, HttpTestReply& reply) {
            EXPECT_EQ(q.path, "/GameAssetsMac.zip");
            if (c.status == 0) {
                hold.Wait();
            } else if (c.status < 0) {
                // A byte now and then of a body that never ends.
                reply.Raw(HttpTestHead(int64_t{1} << 20));
                while (!hold.WaitFor(std::chrono::milliseconds(50))) reply.Raw("x");
            } else {
                reply.Send(c.status, c.body);
            }
        });
        StoreServer(server.Port());
        DevDownload_Reset();
        EXPECT_EQ(Run(), c.states);
        hold.Raise();
        if (*c.message) {
            EXPECT_EQ(DevDownload.panel.message, c.message);
            EXPECT_TRUE(DevDownload.panel.visible);
            EXPECT_TRUE(DevDownload.gamePath.empty());
            // The first case's game stays, and nothing of this package.
            EXPECT_EQ(areas.save.Read("game/assets/game.ios"), game);
            EXPECT_FALSE(std::ifstream(areas.save.File("game/assets/other.ios")).good());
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
    retryClock.SleepMicros(static_cast<int64_t>(kDownloadRetrySeconds * 1000000) - 1);
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
    EXPECT_EQ(DevDownload.panel.message, "The server answered HTTP status 500");
    // ...and the restart key starts again at once.
    DevDownload_Restart();
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadWaiting);
    EXPECT_EQ(DevDownload.panel.message, "Connecting...");
}

// A package that fits on the disk but whose entries do not: the panel says
// so, the old game stays, no copy is left and the package is removed, so
// each retry finds the room the first try had (a kept package made every
// retry fail to write the next one). Once there is room, a retry gives the
// new game.
TEST_F(DevDownloadTest, AnUnpackingThatFillsTheDiskWritesNothingAndTheRetryStartsClean) {
    const std::string package =
        ZipOf(areas.bundle, {{"assets/game.ios", "new game"}, {"assets/music.ogg", Noise(6000)}}, true);
    LoopbackHttpServer server([&](const HttpTestRequest&, HttpTestReply& reply) { reply.Send(200, package); });
    StoreServer(server.Port());
    areas.save.Write("game/assets/game.ios", "old game");
    const int64_t used = BytesBelow(areas.save.Path());
    SmallDisk disk(areas.save.Path(), used + static_cast<int64_t>(package.size()) + 1000);
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        DevDownload_Restart();
        EXPECT_EQ(Run(), (std::vector<int32_t>{0, 1, 2, 3, 0}));
        EXPECT_EQ(DevDownload.panel.message, "The disk is full: the package could not be expanded, will retry...");
        EXPECT_TRUE(DevDownload.gamePath.empty());
        EXPECT_EQ(areas.save.Read("game/assets/game.ios"), "old game");
        EXPECT_FALSE(std::ifstream(areas.save.File("game/assets/music.ogg")).good());
        EXPECT_FALSE(std::ifstream(areas.save.File("game/GameAssetsMac.zip")).good());
        EXPECT_EQ(BytesBelow(areas.save.Path()), used);
    }
    disk.Grow(used + 2 * static_cast<int64_t>(package.size()) + 1000);
    DevDownload_Restart();
    EXPECT_EQ(Run(), (std::vector<int32_t>{0, 1, 2, 3, 5}));
    EXPECT_EQ(areas.save.Read("game/assets/game.ios"), "new game");
    EXPECT_EQ(areas.save.Read("game/assets/music.ogg"), Noise(6000));
}

// A package whose copies could not all be put in place, because one name
// in it is a file in one place and a folder in another (among its entries,
// or against the game it replaces), or one that declares an entry larger
// than the unpacker takes: refused before anything is written, the old game
// whole and no copy or folder of the package left, and the panel names the
// entry and the reason. (The first kind placed the new game.ios, left the
// old assets half standing, and named no entry.)
TEST_F(DevDownloadTest, APackageThatCannotBePlacedWholeLeavesTheOldGameAndNamesItsEntry) {
    const struct {
        const char* name;
        Entries entries;
        std::set<std::string> links;
        std::string message;
    } cases[] = {
        {"a file named as the folder of the game",
         {{"assets", "a file"}, {"assets/game.ios", "new game"}},
         {},
         "The package's entry assets clashes with a file or folder of the same name, will retry..."},
        {"a file named as a folder of the package",
         {{"assets/game.ios", "new game"}, {"assets/new/x.txt", "x"}, {"assets/new", "a file"}},
         {},
         "The package's entry assets/new clashes with a file or folder of the same name, will retry..."},
        {"a file where the old game has a folder",
         {{"assets/game.ios", "new game"}, {"assets/music", "not a folder"}},
         {},
         "The package's entry assets/music clashes with a file or folder of the same name, will retry..."},
        // (The save area's writer refuses this one's path itself.)
        {"a folder where the old game has a file",
         {{"assets/game.ios", "new game"}, {"assets/notes.txt/x", "x"}},
         {},
         "The package's entry assets/notes.txt/x could not be written, will retry..."},
        {"a link followed by an entry below it",
         {{"assets/game.ios", "new game"}, {"assets/lnk", "../../.."}, {"assets/lnk/evil.txt", "x"}},
         {"assets/lnk"},
         "The package's entry assets/lnk clashes with a file or folder of the same name, will retry..."},
    };
    areas.save.Write("game/assets/game.ios", "old game");
    areas.save.Write("game/assets/music/theme.ogg", "old music");
    areas.save.Write("game/assets/notes.txt", "old notes");
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(areas.save.File("game")))
            names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& c : cases) all.emplace_back(ZipOf(areas.bundle, c.entries, false, c.links), c.message);
    // One entry declaring a gigabyte: too large, however little it holds.
    all.emplace_back(Declaring(ZipOf(areas.bundle, {{"assets/game.ios", "new game"}, {"assets/big.bin", "tiny"}}),
                               "assets/big.bin", 1u << 30),
                     "The package's entry assets/big.bin is too large, will retry...");
    for (const auto& [zip, message] : all) {
        SCOPED_TRACE(message);
        areas.save.Write("made.zip", zip);
        DevDownload_Reset(areas.save.File("made.zip"));
        int32_t state = DevDownload_Step(kDownloadUnpack);
        for (int guard = 0; state == kDownloadUnpack && guard < 100000; ++guard) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            state = DevDownload_Step(state);
        }
        EXPECT_EQ(state, kDownloadSetup);
        EXPECT_EQ(DevDownload.panel.message, message);
        EXPECT_EQ(areas.save.Read("game/assets/game.ios"), "old game");
        EXPECT_EQ(areas.save.Read("game/assets/music/theme.ogg"), "old music");
        EXPECT_EQ(areas.save.Read("game/assets/notes.txt"), "old notes");
        EXPECT_EQ(listing(), before);
    }
}

// A runner killed while it wrote its settings file (or the package) left
// the unfinished copy; the start-up that removes such copies runs only once
// a game is found, so the download's first setup removes them itself.
TEST_F(DevDownloadTest, TheFirstSetupRemovesTheCopiesAKilledRunnerLeft) {
    const std::string partials[] = {std::string(kRunnerSettingsFile) + ".vt-partial-Ab12Cd",
                                    "game/GameAssetsMac.zip.vt-partial-Zz9Yy8"};
    for (const std::string& p : partials) areas.save.Write(p, "cut short");
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
    for (const std::string& p : partials) EXPECT_EQ(areas.save.Read(p), "<missing>") << p;
    EXPECT_NE(areas.save.Read(kRunnerSettingsFile).find(kDefaultPort), std::string::npos);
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

// The settings are a few lines: a settings file far larger than any (sparse
// here, a gigabyte of holes) is refused before anything of it is read, and
// kept as it is for its owner to mend, where reading it whole took twice
// its size in memory and then stored the defaults over it.
TEST_F(DevDownloadTest, AnOversizedSettingsFileIsRefusedUnreadAndKept) {
    const std::string path = areas.save.File(kRunnerSettingsFile);
    constexpr off_t kSize = off_t{1} << 30;
    {
        std::ofstream(path).put('[');
    }
    ASSERT_EQ(truncate(path.c_str(), kSize), 0);
    EXPECT_EQ(DevDownload_Step(kDownloadSetup), kDownloadSetup);
    EXPECT_EQ(DevDownload.request, 0);
    EXPECT_NE(DevDownload.panel.message.find("too large"), std::string::npos)
        << DevDownload.panel.message;
    EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kSize));
}

}  // namespace

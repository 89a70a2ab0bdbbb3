#include "engine/support/save_area.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "engine/runtime/memory_manager.h"
#include "tests/common/file_areas.h"

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { m_old ? setenv(m_name, m_old->c_str(), 1) : unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class SaveArea : public ::testing::Test {
protected:
    // The file's contents, or "<null>".
    static std::string Read(void* (*reader)(const char*, int64_t*), const char* name) {
        int64_t length = -1;
        void* block = reader(name, &length);
        if (!block) return "<null>";
        std::string text(static_cast<const char*>(block), static_cast<size_t>(length));
        VT_FREE(block);
        return text;
    }
    ScopedFileAreas areas;
    TempDir& save = areas.save;
    TempDir& bundle = areas.bundle;
};

}  // namespace

TEST(SaveAreaPath, NamesThatWouldLeaveTheAreaAreRefused) {
    struct Case {
        const char* name;
        bool contained;
    };
    const Case cases[] = {
        {"save1.ini", true},    {"saves/slot 1.ini", true},
        {"./a", true},          {"..data", true},
        {"a..", true},          {"..\\x", true},
        {"..", false},          {"../a", false},
        {"a/../../b", false},   {"a/..", false},
        {"/etc/passwd", false}, {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Path_IsContained(c.name), c.contained) << (c.name ? c.name : "null");
}

TEST_F(SaveArea, NamesAreStandardised) {
    Bundle_SetDirectory("/game/dir");
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"slot.ini", "/game/dir/slot.ini"},
        {"a\\b//c/./d", "/game/dir/a/b/c/d"},
        {"../up.txt", "/game/up.txt"},
        {"a/../../../../x", "/x"},
        {"/abs/../etc//passwd/.", "/etc/passwd"},
        {"\\abs\\..\\x", "/x"},
        {"/..", "/"},
        {"/", "/"},
        {"", "/game/dir"},
        {nullptr, "/game/dir"},
        {"..a/b..", "/game/dir/..a/b.."},
        {"x/..", "/game/dir"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandardizePath(c.name), c.path) << (c.name ? c.name : "null");
    Bundle_SetDirectory(bundle.Path().c_str());
}

TEST(SaveAreaPath, DefaultFolderFollowsXdgDataHome) {
    SaveArea_SetDirectory(nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        EXPECT_EQ(SaveArea_GetDirectory(), "/data/home/com.valmorth.tessrift/");
    }
    ScopedEnv home("HOME", "/home/player");
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(SaveArea_GetDirectory(), "/home/player/.local/share/com.valmorth.tessrift/");
    }
}

TEST(SaveAreaPath, DefaultBundleIsTheAssetsFolderBesideTheExecutable) {
    Bundle_SetDirectory(nullptr);
    std::string exe = GetExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(Bundle_GetDirectory(), exe.substr(0, exe.rfind('/')) + "/assets/");
}

TEST_F(SaveArea, CreatedOnDemandWithItsParents) {
    const std::string nested = save.File("xdg/deeper");
    SaveArea_SetDirectory(nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", nested.c_str());
    struct stat st;
    EXPECT_NE(stat(SaveArea_GetDirectory().c_str(), &st), 0);
    ASSERT_TRUE(SaveArea_Create());
    ASSERT_EQ(stat((nested + "/com.valmorth.tessrift").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(SaveArea_Create());  // already there
}

TEST_F(SaveArea, MakePathsJoinOrRefuse) {
    char buffer[512];
    ASSERT_TRUE(MakeSaveAreaPath(buffer, sizeof buffer, "s/a.ini"));
    EXPECT_EQ(std::string(buffer), save.File("s/a.ini"));
    ASSERT_TRUE(MakeBundlePath(buffer, sizeof buffer, "game.ios"));
    EXPECT_EQ(std::string(buffer), bundle.File("game.ios"));
    EXPECT_FALSE(MakeSaveAreaPath(buffer, sizeof buffer, "../a.ini"));
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(MakeBundlePath(buffer, sizeof buffer, "/abs"));
    const size_t fits = save.File("a.ini").size() + 1;
    EXPECT_TRUE(MakeSaveAreaPath(buffer, fits, "a.ini"));
    EXPECT_FALSE(MakeSaveAreaPath(buffer, fits - 1, "a.ini"));
}

TEST_F(SaveArea, ExistsAndRead) {
    save.Write("slot.ini", "[Data]\nscore=1\n");
    save.Write("empty.dat", "");
    save.Write("folder/inner.txt", "x");
    bundle.Write("game.ios", std::string("FORM\0\0\0\0", 8));

    EXPECT_TRUE(SaveFileExists("slot.ini"));
    EXPECT_TRUE(SaveFileExists("folder/inner.txt"));
    EXPECT_FALSE(SaveFileExists("folder"));  // a folder is no file
    EXPECT_FALSE(SaveFileExists("game.ios"));
    EXPECT_TRUE(BundleFileExists("game.ios"));
    EXPECT_FALSE(BundleFileExists("slot.ini"));

    EXPECT_EQ(Read(ReadSaveFile, "slot.ini"), "[Data]\nscore=1\n");
    EXPECT_EQ(Read(ReadSaveFile, "empty.dat"), "");
    EXPECT_EQ(Read(ReadSaveFile, "missing.ini"), "<null>");
    EXPECT_EQ(Read(ReadSaveFile, "folder"), "<null>");
    EXPECT_EQ(Read(ReadBundleFile, "game.ios"), std::string("FORM\0\0\0\0", 8));
    EXPECT_EQ(Read(ReadBundleFile, "slot.ini"), "<null>");
}

TEST_F(SaveArea, EscapingNamesReadNothing) {
    // A file one level above the save area, reachable by "..".
    TempDir outside;
    outside.Write("inner/secret.txt", "secret");
    SaveArea_SetDirectory(outside.File("inner/area").c_str());
    Bundle_SetDirectory(outside.File("inner/bundle").c_str());
    EXPECT_FALSE(SaveFileExists("../secret.txt"));
    EXPECT_FALSE(BundleFileExists("../secret.txt"));
    EXPECT_EQ(Read(ReadSaveFile, "../secret.txt"), "<null>");
    EXPECT_EQ(Read(ReadBundleFile, "../secret.txt"), "<null>");
    EXPECT_FALSE(SaveFileExists(outside.File("inner/secret.txt").c_str()));
    EXPECT_EQ(Read(ReadSaveFile, outside.File("inner/secret.txt").c_str()), "<null>");
    // The bundle reader takes an absolute path as given (a data file named on
    // the command line).
    EXPECT_EQ(Read(ReadBundleFile, outside.File("inner/secret.txt").c_str()), "secret");
}

namespace {

// Where a name lands in each area ("" refused): relative names and names in
// the game's folder go to the same place in the save area, and to the game's
// folder in lower case with "_" for blanks in the bundle.
TEST_F(SaveArea, PathTable) {
    struct Row {
        std::string name;
        std::string save;    // "" refused
        std::string bundle;  // "" refused
    };
    const std::string s = save.Path() + "/", g = bundle.Path() + "/";
    const Row rows[] = {
        {"scores.ini", s + "scores.ini", g + "scores.ini"},
        {"My Level.txt", s + "My Level.txt", g + "my_level.txt"},
        {"Levels\\Map 1.dat", s + "Levels/Map 1.dat", g + "levels/map_1.dat"},
        {"./a//b/../c.txt", s + "a/c.txt", g + "a/c.txt"},
        {g + "Data.bin", s + "Data.bin", g + "data.bin"},
        {s + "slot1.ini", s + "slot1.ini", ""},
        {"../outside.txt", "", ""},
        {"..\\..\\etc\\passwd", "", ""},
        {"/etc/passwd", "", ""},
        {"", "", ""},
        {".", "", ""},
    };
    char buffer[2048];
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(MakeSaveAreaPath(buffer, sizeof buffer, r.name.c_str()), !r.save.empty());
        EXPECT_EQ(std::string(buffer), r.save);
        EXPECT_EQ(MakeBundlePath(buffer, sizeof buffer, r.name.c_str()), !r.bundle.empty());
        EXPECT_EQ(std::string(buffer), r.bundle);
    }
    EXPECT_FALSE(MakeSaveAreaPath(buffer, sizeof buffer, nullptr));
    // A path the user chose is allowed as it is, a folder entry with what is below it.
    SaveArea_AllowPath("/tmp/chosen/");
    Bundle_AllowPath("/tmp/picked.png");
    EXPECT_TRUE(MakeSaveAreaPath(buffer, sizeof buffer, "/tmp/chosen/Out File.txt"));
    EXPECT_STREQ(buffer, "/tmp/chosen/Out File.txt");
    EXPECT_TRUE(MakeBundlePath(buffer, sizeof buffer, "/tmp/picked.png"));
    EXPECT_FALSE(MakeBundlePath(buffer, sizeof buffer, "/tmp/picked.png.bak"));
    FileAreas_ClearAllowed();
    EXPECT_FALSE(MakeSaveAreaPath(buffer, sizeof buffer, "/tmp/chosen/Out File.txt"));
}

TEST_F(SaveArea, WriteCreatesFoldersReplacesWholeAndRefusesEscapes) {
    ASSERT_TRUE(WriteSaveFile("slots/slot1.ini", "first", 5));
    EXPECT_EQ(Read(ReadSaveFile, "slots/slot1.ini"), "first");
    ASSERT_TRUE(WriteSaveFile("slots/slot1.ini", "2nd", 3));
    EXPECT_EQ(Read(ReadSaveFile, "slots/slot1.ini"), "2nd");
    EXPECT_TRUE(WriteSaveFile("empty.dat", nullptr, 0));
    EXPECT_EQ(Read(ReadSaveFile, "empty.dat"), "");
    EXPECT_FALSE(WriteSaveFile("../escape.txt", "x", 1));
    EXPECT_FALSE(WriteSaveFile("/tmp/escape.txt", "x", 1));
    EXPECT_TRUE(DeleteSaveFile("slots/slot1.ini"));
    EXPECT_FALSE(SaveFileExists("slots/slot1.ini"));
    EXPECT_FALSE(DeleteSaveFile("slots/slot1.ini"));
    EXPECT_FALSE(DeleteSaveFile("../escape.txt"));
}

}  // namespace

// Unfinished copies ("<name>.vt-partial-" and six letters or digits) left
// anywhere below the save area go at start-up; names that only look alike,
// a copy another writer still holds, and what a link leads to stay.
TEST_F(SaveArea, UnfinishedCopiesAreClearedButNotOthers) {
    TempDir outside;
    outside.Write("far.dat.vt-partial-Qq1Ww2", "not ours");
    ASSERT_EQ(symlink(outside.Path().c_str(), save.File("link").c_str()), 0);
    const char* gone[] = {"s.dat.vt-partial-Ab12Cd", "slots/x.ini.vt-partial-000000"};
    const char* kept[] = {"s.dat", "s.dat.vt-partial-Ab12C", "s.dat.vt-partial-Ab12C!",
                          "notes.vt-partial-", "held.dat.vt-partial-zzzzzz"};
    for (const char* f : gone) save.Write(f, "half");
    for (const char* f : kept) save.Write(f, "keep");
    const int held = open(save.File("held.dat.vt-partial-zzzzzz").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    SaveArea_ClearPartialWrites();
    close(held);
    for (const char* f : gone) EXPECT_EQ(save.Read(f), "<missing>") << f;
    for (const char* f : kept) EXPECT_EQ(save.Read(f), "keep") << f;
    EXPECT_EQ(outside.Read("far.dat.vt-partial-Qq1Ww2"), "not ours");
    // A write leaves no copy behind.
    ASSERT_TRUE(WriteSaveFile("s.dat", "new", 3));
    EXPECT_TRUE(SaveArea_IsPartialWrite("s.dat.vt-partial-Ab12Cd"));
    EXPECT_FALSE(SaveArea_IsPartialWrite("s.dat.vt-partial-Ab12C"));
}

// A link planted in the save area leads no read or write outside it: a name
// is checked again with its links resolved. Links that stay inside, and a
// save area that is itself reached through a link, still work.
TEST_F(SaveArea, LinksOutOfTheAreaAreRefused) {
    TempDir outside;
    outside.Write("secret.txt", "secret");
    ASSERT_EQ(symlink(outside.Path().c_str(), save.File("out").c_str()), 0);
    ASSERT_EQ(symlink(outside.File("secret.txt").c_str(), save.File("peek.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.File("none.txt").c_str(), save.File("dangling.txt").c_str()), 0);
    EXPECT_EQ(Read(ReadSaveFile, "peek.txt"), "<null>");
    EXPECT_EQ(Read(ReadSaveFile, "out/secret.txt"), "<null>");
    EXPECT_FALSE(SaveFileExists("out/secret.txt"));
    EXPECT_FALSE(WriteSaveFile("out/new.txt", "x", 1));
    EXPECT_FALSE(WriteSaveFile("dangling.txt", "x", 1));
    EXPECT_EQ(outside.Read("new.txt"), "<missing>");
    EXPECT_EQ(outside.Read("none.txt"), "<missing>");
    char path[4096];
    EXPECT_FALSE(MakeSaveAreaPath(path, sizeof path, "out/secret.txt"));

    save.Write("real/inside.txt", "in");
    ASSERT_EQ(symlink(save.File("real").c_str(), save.File("alias").c_str()), 0);
    EXPECT_EQ(Read(ReadSaveFile, "alias/inside.txt"), "in");
    EXPECT_TRUE(WriteSaveFile("alias/more.txt", "m", 1));
    EXPECT_EQ(save.Read("real/more.txt"), "m");

    TempDir elsewhere;
    const std::string viaLink = elsewhere.File("area");
    ASSERT_EQ(symlink(save.Path().c_str(), viaLink.c_str()), 0);
    SaveArea_SetDirectory(viaLink.c_str());
    EXPECT_TRUE(WriteSaveFile("through.txt", "t", 1));
    EXPECT_EQ(save.Read("through.txt"), "t");
    EXPECT_EQ(Read(ReadSaveFile, "peek.txt"), "<null>");
    SaveArea_SetDirectory(save.Path().c_str());
}

// Links that stay inside the area keep working wherever they sit, with
// relative targets too; a link below a plain folder that leads out is still
// refused, and a file where a folder should be refuses the path.
TEST_F(SaveArea, LinksThatStayInsideAreFollowed) {
    TempDir outside;
    outside.Write("secret.txt", "secret");
    save.Write("data/real/slot.ini", "slot");
    save.Write("plain.txt", "p");
    ASSERT_EQ(mkdir(save.File("deep").c_str(), 0775), 0);
    ASSERT_EQ(symlink("../data/real/slot.ini", save.File("deep/link.ini").c_str()), 0);
    ASSERT_EQ(symlink("real", save.File("data/alias").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), save.File("data/real/out").c_str()), 0);
    EXPECT_EQ(Read(ReadSaveFile, "deep/link.ini"), "slot");
    EXPECT_EQ(Read(ReadSaveFile, "data/alias/slot.ini"), "slot");
    EXPECT_TRUE(SaveFileExists("data/alias/slot.ini"));
    EXPECT_TRUE(WriteSaveFile("data/alias/new.ini", "n", 1));
    EXPECT_EQ(save.Read("data/real/new.ini"), "n");
    EXPECT_EQ(Read(ReadSaveFile, "data/real/out/secret.txt"), "<null>");
    EXPECT_EQ(Read(ReadSaveFile, "data/alias/out/secret.txt"), "<null>");
    EXPECT_FALSE(WriteSaveFile("data/real/out/x.txt", "x", 1));
    char path[4096];
    EXPECT_FALSE(MakeSaveAreaPath(path, sizeof path, "plain.txt/below.txt"));
    EXPECT_TRUE(MakeSaveAreaPath(path, sizeof path, "missing/below.txt"));
}

// The area's folder, links resolved, is worked out again when another
// folder is set: a link in the new area into the old one leads outside.
TEST_F(SaveArea, AnotherAreaIsResolvedAfresh) {
    TempDir first;
    first.Write("old.txt", "old");
    first.Write("mine.txt", "mine");
    ASSERT_EQ(symlink(first.File("mine.txt").c_str(), first.File("alias.txt").c_str()), 0);
    SaveArea_SetDirectory(first.Path().c_str());
    EXPECT_EQ(Read(ReadSaveFile, "alias.txt"), "mine");

    ASSERT_EQ(symlink(first.File("old.txt").c_str(), save.File("back.txt").c_str()), 0);
    save.Write("here.txt", "here");
    ASSERT_EQ(symlink(save.File("here.txt").c_str(), save.File("alias.txt").c_str()), 0);
    SaveArea_SetDirectory(save.Path().c_str());
    EXPECT_EQ(Read(ReadSaveFile, "back.txt"), "<null>");
    EXPECT_EQ(Read(ReadSaveFile, "alias.txt"), "here");

    // Back to the first: its own links work again, the second's are outside.
    SaveArea_SetDirectory(first.Path().c_str());
    EXPECT_EQ(Read(ReadSaveFile, "alias.txt"), "mine");
    ASSERT_EQ(symlink(save.File("here.txt").c_str(), first.File("far.txt").c_str()), 0);
    EXPECT_EQ(Read(ReadSaveFile, "far.txt"), "<null>");
    SaveArea_SetDirectory(save.Path().c_str());
}

// Finding a file gives its mapped path only for a regular file inside the
// area, whether or not a link is on the way: the same answer as asking
// whether it exists and then mapping it.
TEST_F(SaveArea, FindingAFileGivesItsPath) {
    TempDir outside;
    outside.Write("secret.txt", "secret");
    save.Write("slot.ini", "s");
    save.Write("dir/inner.txt", "i");
    ASSERT_EQ(symlink("dir/inner.txt", save.File("file_link.txt").c_str()), 0);
    ASSERT_EQ(symlink("dir", save.File("dir_link").c_str()), 0);
    ASSERT_EQ(symlink(outside.File("secret.txt").c_str(), save.File("out.txt").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", save.File("dangling.txt").c_str()), 0);
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"slot.ini", true},
        {"dir/inner.txt", true},
        {"file_link.txt", true},
        {"dir_link/inner.txt", true},
        {"dir", false},
        {"dir_link", false},
        {"out.txt", false},
        {"dangling.txt", false},
        {"missing.txt", false},
        {"missing/below.txt", false},
        {"slot.ini/below", false},
        {"../slot.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "stale";
        EXPECT_EQ(FindSaveFile(c.name, &path), c.found);
        EXPECT_EQ(SaveFileExists(c.name), c.found);
        EXPECT_EQ(path, c.found ? save.File(c.name) : "");
    }
    bundle.Write("game.ios", "g");
    std::string path;
    EXPECT_TRUE(FindBundleFile("Game.ios", &path));
    EXPECT_EQ(path, bundle.File("game.ios"));
    EXPECT_FALSE(FindBundleFile("slot.ini", &path));
    EXPECT_EQ(path, "");
}

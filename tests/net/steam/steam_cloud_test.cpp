// Cloud files: writes kept within the text, local files from the save area
// before the bundle, reads, quota, sharing, and the publish that shares one
// or two files before it publishes.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/steam/steam_remote_storage.h"
#include "engine/support/save_area.h"
#include "tests/common/fake_steam.h"

namespace {

// Gives each test its own bundle directory, apart from the save area, and a started Steam client
// on top of the fake. A failed start is a fatal failure in SetUp, so the test body does not run.
class SteamCloud : public FakeSteamTest {
protected:
    void SetUp() override {
        FakeSteamTest::SetUp();
        Bundle_SetDirectory(bundle.Path().c_str());
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        // The bundle directory is a global setting, while the temporary directory belongs to this
        // fixture. It is reset here, before the member is destroyed, so that no later test looks
        // in it.
        Bundle_SetDirectory(nullptr);
        FakeSteamTest::TearDown();
    }
    TempDir bundle;
};

TEST_F(SteamCloud, AWriteNeverTakesMoreThanTheTextHolds) {
    struct Case {
        int32_t size;
        const char* stored;
    } cases[] = {{3, "sav"}, {6, "saved!"}, {1000, "saved!"}, {-4, ""}, {0, ""}};
    for (const Case& c : cases) {
        fake().calls.clear();
        EXPECT_EQ(Steam_FileWrite("slot.txt", "saved!", c.size), 1) << c.size;
        EXPECT_EQ(fake().files["slot.txt"], c.stored) << c.size;
        // The whole call list is compared, so the order counts too: forget, write, then set the
        // platforms. The last number is a 32-bit value with all bits set.
        EXPECT_EQ(fake().calls,
                  (std::vector<std::string>{
                      "FileForget(slot.txt)",
                      "FileWrite(slot.txt," + std::to_string(std::string(c.stored).size()) + ")",
                      "SetSyncPlatforms(slot.txt,4294967295)"}));
    }
}

TEST_F(SteamCloud, ALocalFileComesFromTheSaveAreaBeforeTheBundle) {
    bundle.Write("both.txt", "from the bundle");
    bundle.Write("shipped.txt", "shipped");
    // The same name exists in both places with different text, so the stored content tells which
    // one was read.
    save.Write("both.txt", "from the save area");
    EXPECT_EQ(Steam_FileWriteFile("a", "both.txt"), 1);
    EXPECT_EQ(Steam_FileWriteFile("b", "shipped.txt"), 1);
    EXPECT_EQ(fake().files["a"], "from the save area");
    EXPECT_EQ(fake().files["b"], "shipped");
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_FileWriteFile("c", "missing.txt"), 0); }),
              "Failed to find local file missing.txt\n");
}

TEST_F(SteamCloud, AReadGivesTheTextOrNothing) {
    // The explicit length of 7 keeps the zero byte and "def" in the file; built from the bare
    // literal, the string would end at "abc".
    fake().files = {{"full", std::string("abc\0def", 7)}, {"empty", ""}};
    EXPECT_EQ(Steam_FileRead("full"), "abc");  // up to the first zero byte
    EXPECT_EQ(Steam_FileRead("empty"), "");
    fake().readsShortBy = 1;  // a read that gives fewer bytes than the size
    // A short read counts as failed and gives no text at all, not the part that did arrive.
    EXPECT_EQ(Steam_FileRead("full"), "");
    fake().readsShortBy = 0;
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_FileRead("none"), ""); }),
              "File read failed: file does not exist\n");
    // The size counts all 7 stored bytes, although the read above gave a text of only 3.
    EXPECT_EQ(Steam_FileSize("full"), 7);
    EXPECT_EQ(Steam_FileExists("full"), 1);
    EXPECT_EQ(Steam_FileDelete("full"), 1);
    EXPECT_EQ(Steam_FileExists("full"), 0);
    EXPECT_EQ(Steam_GetQuotaTotal(), 1000000);
    EXPECT_EQ(Steam_GetQuotaFree(), 250000);
    // The app and the account answer differently, so a mix-up of the two queries would show.
    EXPECT_EQ(Steam_IsCloudEnabledForApp(), 0);
    EXPECT_EQ(Steam_IsCloudEnabledForAccount(), 1);
}

TEST_F(SteamCloud, ASharedFileMustExistAndItsAnswerIsLogged) {
    fake().files["map.dat"] = "x";
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_FileShare("gone.dat"), 0); }),
              "File share failed: \"gone.dat\" does not exist, must write first\n");
    fake().shareResults = {15};
    // The 1 means only that the upload was requested. Its outcome arrives with a later tick, and a
    // failure reaches the log but raises no event.
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_FileShare("map.dat"), 1); }),
              "Uploading map.dat to cloud...\n");
    EXPECT_EQ(Logged([] { Tick(); }), "File share failed with error: 15\n");
    EXPECT_TRUE(SteamEvents().empty());
    fake().loggedOn = false;
    // The file exists, so being logged off is the reason for this refusal.
    EXPECT_EQ(Steam_FileShare("map.dat"), 0);
}

TEST_F(SteamCloud, APublishSharesItsFilesThenPublishesOnce) {
    fake().files = {{"level.dat", "L"}, {"shot.png", "P"}};
    // Without a preview: one share, then the publish with an empty preview.
    EXPECT_EQ(Steam_PublishWorkshopFile("level.dat", "", "Tower", "Climb"), 1);
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_PublishWorkshopFile("level.dat", "", "a", "b"), 0); }),
              "Workshop publish already in progress...\n");
    // Each step waits for the answer to the one before: this tick delivers the share's answer,
    // which starts the publish, and the next one delivers the publish's answer.
    Tick();
    EXPECT_EQ(fake().Called("PublishWorkshopFile(level.dat,,480,Tower,Climb,0,no tags,0)"), 1);
    EXPECT_EQ(Logged([] { Tick(); }), "workshop publish success\n");
    // The attempt refused while the first was in progress shared nothing, or the count would be 2.
    EXPECT_EQ(fake().Called("FileShare"), 1);

    // With a preview whose share fails: no publish; a new one may start.
    fake().shareResults = {k_EResultOK, 2};
    EXPECT_EQ(Steam_PublishWorkshopFile("level.dat", "shot.png", "Tower", "Climb"), 1);
    Tick(3);
    // The counts run on from the first part: 1 share before and 2 now make 3, while the publish
    // count stays at 1.
    EXPECT_EQ(fake().Called("FileShare"), 3);
    EXPECT_EQ(fake().Called("PublishWorkshopFile"), 1);
    EXPECT_EQ(Steam_PublishWorkshopFile("level.dat", "shot.png", "Tower", "Climb"), 1);
    Tick(2);
    EXPECT_EQ(fake().Called("PublishWorkshopFile(level.dat,shot.png"), 1);

    // A publish the client refuses ends the publish too: the next may start.
    fake().calls.clear();
    // Now the share succeeds and the publish itself fails, so the log holds one line for each.
    fake().publishResult = 2;
    EXPECT_EQ(Steam_PublishWorkshopFile("level.dat", "", "Tower", "Climb"), 1);
    EXPECT_EQ(Logged([] { Tick(2); }), "File share success\nError publishing to workshop - error code 2\n");
    EXPECT_EQ(Steam_PublishWorkshopFile("level.dat", "", "Tower", "Climb"), 1);
    // One share for each of the two attempts since the list was cleared. The second is requested
    // within the call itself, before any tick.
    EXPECT_EQ(fake().Called("FileShare"), 2);
}

TEST_F(SteamCloud, APublishIsRefusedWithoutItsFilesOrLogOn) {
    fake().files = {{"level.dat", "L"}};
    EXPECT_EQ(Logged([] { Steam_PublishWorkshopFile("other.dat", "", "t", "d"); }),
              "Write file \"other.dat\" to remote storage first\n");
    // The level file exists here and only the preview is missing.
    EXPECT_EQ(Logged([] { Steam_PublishWorkshopFile("level.dat", "shot.png", "t", "d"); }),
              "Write file \"shot.png\" to remote storage first\n");
    fake().loggedOn = false;
    EXPECT_EQ(Logged([] { Steam_PublishWorkshopFile("level.dat", "", "t", "d"); }),
              "Workshop publish error - user must be logged on\n");
    // All the checks come before the first share: even with the level file present, a missing
    // preview or a missing log-on leaves nothing uploaded.
    EXPECT_EQ(fake().Called("FileShare"), 0);
}

}  // namespace

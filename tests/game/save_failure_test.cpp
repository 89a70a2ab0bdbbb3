// A save that cannot be stored (a full disk: every write to a file fails)
// on a first start: the player is told on screen, in the game's text font,
// until a store of that file succeeds; the log says that no file was
// written; and the runner ends with the status that says a save failed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/run/frame_loop.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/build_paths.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/run_program.h"
#include "tests/game/game_harness.h"
#include "tests/game/save_area_files.h"

namespace {

class SaveFailureNotice : public GameHarness {
protected:
    SaveFailureNotice() { offscreen = true; }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // The notice across the top of the frame: its band dark in nearly every
    // pixel of its top rows, with white text below them.
    bool NoticeShown() const {
        int32_t w = 0, h = 0;
        const std::vector<uint8_t> rgba = Screen(&w, &h);
        auto at = [&](int x, int y) { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; };
        int dark = 0, all = 0, white = 0;
        for (int y = h / 200; y < h / 60; ++y)
            for (int x = 0; x < w; ++x, ++all)
                if (std::max({at(x, y)[0], at(x, y)[1], at(x, y)[2]}) <= 70) ++dark;
        for (int y = 0; y < h / 12; ++y)
            for (int x = 0; x < w; ++x)
                if (std::min({at(x, y)[0], at(x, y)[1], at(x, y)[2]}) >= 220) ++white;
        return all > 0 && dark >= all * 9 / 10 && white >= 40;
    }
    void Finish(CInstance* button) { vtl_Object_obj_btn_save_name_Other_10(button, button); }
};

// The naming screen's Finish on a full disk with no older file: the screen
// stays and says so; once the disk has room, Finish stores the slot, the
// notice goes and the main menu follows.
TEST_F(SaveFailureNotice, AFailedFirstSaveIsShownUntilAStoreOfThatFileSucceeds) {
    SetGlobal("is_spanish", 0);
    SetGlobal("user", 1);
    SetGlobal("new_user_name", RValue::Text("Ana"));
    GotoRoom("rm_save_name");
    Step(2);
    EXPECT_FALSE(NoticeShown());
    CInstance* finish = First("obj_btn_save_name");
    ASSERT_NE(finish, nullptr);
    {
        // The log's own file cannot grow meanwhile either: what it says is
        // held by the run below.
        ScopedFileSizeLimit full(0);
        Finish(finish);
    }
    EXPECT_TRUE(FrameLoop.saveFailed);
    Step(2);
    ASSERT_NE(First("obj_mnu_save_name"), nullptr) << "the naming screen stays";
    EXPECT_TRUE(NoticeShown());

    Finish(finish);
    EXPECT_FALSE(FrameLoop.saveFailed);
    struct stat info{};
    EXPECT_EQ(stat(files->save.File("Valmorth_Tessrift_Save_1").c_str(), &info), 0);
    Step(3);
    EXPECT_EQ(First("obj_mnu_save_name"), nullptr) << "the main menu follows";
    EXPECT_FALSE(NoticeShown());
}

// The first start of the scenarios by keys (language, title, slot 1, a name
// typed and Finish) on a full disk: the runner ends on the naming screen with
// status 3, the log naming the slot and saying that no file was written.
TEST(SaveFailureRun, AFirstStartOnAFullDiskEndsWithTheSaveFailedStatus) {
    ScopedRunnerSaveArea saves;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/11-first-start.txt";
    std::string out;
    int status = 0;
    {
        ScopedFileSizeLimit full(0);
        status = RunProgram(vttest::RunnerProgram(),
                            {"--video=null", "--audio=null", "--clock=virtual", "--no-splash",
                             "--max-steps=560", "--input=" + script},
                            &out);
    }
    EXPECT_EQ(status, EXIT_SAVE_FAILED) << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_NE(out.find("Save file Valmorth_Tessrift_Save_1 could not be written: no file was written"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("the old file is kept"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped after 560 steps in room rm_save_name"), std::string::npos) << out;
    struct stat info{};
    EXPECT_NE(stat(saves.File("Valmorth_Tessrift_Save_1").c_str(), &info), 0);
}

}  // namespace

// The runner's keys: which presses they are, the debug actions with the
// in-window message mode on and off, and the About panel's texts from
// options.ini.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/data/options_ini.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/about_panel.h"
#include "engine/shell/message_window.h"
#include "engine/shell/runner_keys.h"
#include "engine/shell/shell_events.h"
#include "engine/shell/window_delegate.h"
#include "platform/video/video.h"

namespace {

// Feeds key events and key codes to the runner's key functions and looks at the flags they set:
// FrameLoop.held, RunnerKeys.singleStep and RunnerKeys.stopRequested. A TNullVideo stands in for
// the engine's video and records the message boxes and the window title, so the About panel can be
// checked without a screen. The tests either call the match and perform steps alone or send a
// whole event through Shell_HandleEvent. All of this state is global, so the fixture clears it
// around each test.
constexpr int32_t kF1 = 58, kF5 = 62, kF9 = 66, kF10 = 67, kF11 = 68, kF12 = 69, kA = 4;

// Lends the engine a TNullVideo for one test and gives the former video back afterwards.
class RunnerKeysTest : public testing::Test {
protected:
    void SetUp() override {
        saved = std::move(Engine.video);
        auto video = std::make_unique<TNullVideo>();
        // The plain pointer is taken before the move, which leaves the local owner empty. It stays
        // valid as long as Engine.video holds the object.
        null = video.get();
        Engine.video = std::move(video);
        Fresh();
    }
    void TearDown() override {
        Fresh();
        Options_ResetMacInfo();
        WindowDelegate_Reset();
        // This destroys the TNullVideo and ends the use of the plain pointer, so it comes last,
        // after the resets.
        Engine.video = std::move(saved);
    }
    // Also called before each row of the action table, where flags set by one row would otherwise
    // show up in the next.
    static void Fresh() {
        RunnerKeys = CRunnerKeys{};
        FrameLoop.held = false;
        WindowMessage.bIsInMessageMode = false;
    }
    static VideoEvent Key(int32_t scancode, uint32_t modifiers, bool repeat = false) {
        VideoEvent e;
        e.kind = VideoEventKind::KeyDown;
        e.scancode = scancode;
        e.modifiers = modifiers;
        e.repeat = repeat;
        return e;
    }

    std::unique_ptr<IVideo> saved;
    TNullVideo* null = nullptr;
};

// The modifiers must match exactly: control with shift is no runner key, and the retry key F5
// counts only with no modifier at all, so control and F5 gives None even while downloading.
TEST_F(RunnerKeysTest, KeysNeedControlAloneAndTheRetryKeyOnlyWhileDownloading) {
    struct Case {
        int32_t scancode;
        uint32_t modifiers;
        bool downloading;
        RunnerKey key;
    } cases[] = {
        {kF1, kVideoModControl, false, RunnerKey::About},
        {kF9, kVideoModControl, false, RunnerKey::Run},
        {kF10, kVideoModControl, false, RunnerKey::Pause},
        {kF11, kVideoModControl, false, RunnerKey::SingleStep},
        {kF12, kVideoModControl, false, RunnerKey::Stop},
        {kF10, 0, false, RunnerKey::None},  // the game's own F10
        {kF10, kVideoModControl | kVideoModShift, false, RunnerKey::None},
        {kA, kVideoModControl, false, RunnerKey::None},
        {kF5, 0, true, RunnerKey::RestartDownload},
        {kF5, 0, false, RunnerKey::None},
        {kF5, kVideoModControl, true, RunnerKey::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunnerKeys_Match(c.scancode, c.modifiers, c.downloading), c.key)
            << c.scancode << " " << c.modifiers << " " << c.downloading;
}

// In message mode Pause and SingleStep change nothing, while Run and Stop act as usual. SingleStep
// sets held together with its own flag, and Stop leaves held as it was.
TEST_F(RunnerKeysTest, PauseAndSingleStepWaitForTheMessageModeToEnd) {
    struct Case {
        bool messageMode;
        bool heldBefore;
        RunnerKey key;
        // The expected flags after the key, all three checked for each row, so a side effect on
        // another flag shows too.
        bool held, singleStep, stop;
    } cases[] = {
        {false, false, RunnerKey::Pause, true, false, false},
        {true, false, RunnerKey::Pause, false, false, false},
        {false, false, RunnerKey::SingleStep, true, true, false},
        {true, false, RunnerKey::SingleStep, false, false, false},
        {false, true, RunnerKey::Run, false, false, false},
        {true, true, RunnerKey::Run, false, false, false},
        {true, false, RunnerKey::Stop, false, false, true},
        {false, true, RunnerKey::Stop, true, false, true},
    };
    for (const Case& c : cases) {
        // Must come before the two lines below, since it clears the very fields they set.
        Fresh();
        WindowMessage.bIsInMessageMode = c.messageMode;
        FrameLoop.held = c.heldBefore;
        RunnerKeys_Perform(c.key);
        EXPECT_EQ(FrameLoop.held, c.held) << static_cast<int>(c.key) << " " << c.messageMode;
        EXPECT_EQ(RunnerKeys.singleStep, c.singleStep) << static_cast<int>(c.key);
        EXPECT_EQ(RunnerKeys.stopRequested, c.stop) << static_cast<int>(c.key);
    }
}

TEST_F(RunnerKeysTest, ARunnerKeyActsOnceAndNeverReachesTheGame) {
    Shell_HandleEvent(Key(kF10, kVideoModControl));
    EXPECT_TRUE(FrameLoop.held);
    // Cleared by hand so that a repeat that paused again would be seen.
    FrameLoop.held = false;
    // True means the event was taken: the repeat does nothing, yet it is still kept from the game.
    // F10 without control returns false and is left to the game.
    EXPECT_TRUE(RunnerKeys_Handle(Key(kF10, kVideoModControl, true)));
    EXPECT_FALSE(FrameLoop.held);  // a held key repeats nothing
    EXPECT_FALSE(RunnerKeys_Handle(Key(kF10, 0)));
    Shell_HandleEvent(Key(kF1, kVideoModControl));
    // The About key shows itself as one recorded message box.
    ASSERT_EQ(null->MessageBoxes().size(), 1u);
}

// Each version part has its own default, 1, 0 and 0, so a lone MinorVersion=3 gives 1.3.0, and
// keys outside [Mac] are ignored.
TEST_F(RunnerKeysTest, TheAboutPanelShowsNameVersionAndCopyright) {
    struct Case {
        const char* ini;
        const char* copyright;  // given by the game, null none
        const char* message;
    } cases[] = {
        {"", nullptr, "Zed Run\nVersion 1.0.0\n"},
        {"[Mac]\nMajorVersion=2\nMinorVersion=7\nBuildVersion=31\n", "(c) 2026 Zed",
         "Zed Run\nVersion 2.7.31\n(c) 2026 Zed"},
        {"[Mac]\nMinorVersion=3\n", nullptr, "Zed Run\nVersion 1.3.0\n"},
        {"[Other]\nMajorVersion=9\n", "", "Zed Run\nVersion 1.0.0\n"},
    };
    for (const Case& c : cases) {
        // Puts the defaults back, so the 2 from the second row cannot stand in for the
        // MajorVersion the third row leaves out.
        Options_ResetMacInfo();
        COptionsIni ini;
        ini.LoadText(c.ini);
        RunnerLoadGame_ReadMacInfo(ini);
        PropagateGameName("Zed Run");
        PropagateCopyright(c.copyright);
        const AboutPanelText t = AboutPanel_Text();
        EXPECT_EQ(t.title, "About Zed Run");
        const std::string expected =
            std::string(c.message) + (c.copyright && *c.copyright ? "" : kEngineCopyright);
        EXPECT_EQ(t.message, expected) << c.ini;
    }
    ShowAboutWindow();
    // Still only one box after four rows, so building the text opens none; the panel does.
    ASSERT_EQ(null->MessageBoxes().size(), 1u);
    EXPECT_EQ(null->MessageBoxes()[0].title, "About Zed Run");
    // The game name titles the window.
    std::string error;
    // The title is read from the window, so one has to be open before the name is passed on.
    ASSERT_TRUE(null->Open(VideoConfig{}, &error)) << error;
    PropagateGameName("Zed Run");
    EXPECT_EQ(null->Window().title, "Zed Run");
    null->Close();
}

}  // namespace

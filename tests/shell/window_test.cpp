// The window's behaviour and glue on the null back end's window record, and
// the in-window message window's layout and clicks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/display.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/run/dialog_panels.h"
#include "engine/run/frame_loop.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/file_panels.h"
#include "engine/shell/message_window.h"
#include "engine/shell/panels.h"
#include "engine/shell/shell_events.h"
#include "engine/shell/window_delegate.h"
#include "engine/shell/window_glue.h"

namespace {

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<TNullVideo>();
        video = owned.get();
        Engine.video = std::move(owned);
        WindowDelegate_Reset();
        ViewInput_Reset();
        WindowMessage = _windowMessage{};
        CommandLine_Settings().headless = false;
        GR_GL_Set_Display_Size(640, 480);
    }
    void TearDown() override {
        WindowDelegate_Reset();
        ViewInput_Reset();
        WindowMessage = _windowMessage{};
        ShellEvents = CShellEvents{};
        Engine_ReleasePlatform();
    }
    TNullVideo* video = nullptr;
};

TEST_F(WindowTest, TrimKeepsUtf8AndDropsBlanksAndControls) {
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"   \ttext\n", "text"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xc3\xa9t\xc3\xa9 ", "\xc3\xa9t\xc3\xa9"},
        {"   ", ""},
        {"", ""},
        {"a b", "a b"},
    };
    char* text = nullptr;
    for (const Row& r : rows) {
        TrimString(&text, r.in);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, r.out) << r.in;
    }
    TrimString(&text, nullptr);
    EXPECT_EQ(text, nullptr);
}

TEST_F(WindowTest, CaptionLosesItsQuotesAndIsCutAtACharacter) {
    SetWindowCaptionM("\"My Game\"");
    EXPECT_EQ(video->Window().title, "My Game");
    EXPECT_EQ(WindowDelegate.gameName, "My Game");
    SetWindowCaptionM("\"");
    EXPECT_EQ(video->Window().title, "");
    // 518 ASCII bytes then a two-byte character: the character does not fit.
    std::string longName(518, 'x');
    longName += "\xc3\xa9" + std::string(100, 'y');
    SetWindowCaptionM(longName.c_str());
    EXPECT_EQ(video->Window().title, std::string(518, 'x'));
    SetCopyrightM("\"(c) Valmorth\"");
    EXPECT_EQ(WindowDelegate.copyright, "(c) Valmorth");
    PropagateGameName(nullptr);
    EXPECT_EQ(video->Window().title, kBundleDisplayName);
}

TEST_F(WindowTest, SameWindowSizeTwiceIsOneResize) {
    SetWindowSizeM(800, 600);
    EXPECT_EQ(video->Window().width, 800);
    EXPECT_EQ(GLView.renderWidth, 800);
    video->SetWindowSize(1, 1);  // moved by hand: a repeat must not restore it
    SetWindowSizeM(800, 600);
    EXPECT_EQ(video->Window().width, 1);
    // In full screen the size is kept for when it ends.
    WindowDelegate.optionFlags = kOptionFullScreenSwitch;
    SafeToggleFullScreen();
    EXPECT_TRUE(video->Window().fullScreen);
    SetWindowSizeM(1024, 768);
    EXPECT_TRUE(WindowDelegate.needsResize);
    SetWindowPositionM(5, 5);  // dropped in full screen
    EXPECT_NE(video->Window().x, 5);
    const VideoDisplay screen = video->Displays().front();
    const int32_t centreX = screen.bounds.x + (screen.bounds.width - 1024) / 2;
    CenterWindowM();  // dropped too
    EXPECT_NE(video->Window().x, centreX);
    SafeToggleFullScreen();
    EXPECT_FALSE(video->Window().fullScreen);
    EXPECT_EQ(video->Window().width, 1024);
    SetWindowPositionM(5, 7);
    EXPECT_EQ(GetWindowXM(), 5);
    EXPECT_EQ(GetWindowYM(), 7);
    CenterWindowM();
    EXPECT_EQ(GetWindowXM(), centreX);
    // Switching not allowed: nothing happens.
    WindowDelegate.optionFlags = 0;
    SafeToggleFullScreen();
    EXPECT_FALSE(video->Window().fullScreen);
}

TEST_F(WindowTest, RoomLargerThanTheScreenIsFittedKeepingItsAspect) {
    float w = 0, h = 0;
    FitContentSize(3840, 2160, 1920, 1050, 0, &w, &h);
    EXPECT_FLOAT_EQ(w, 1866.6666f);
    EXPECT_FLOAT_EQ(h, 1050.0f);
    FitContentSize(800, 600, 1920, 1080, 20, &w, &h);
    EXPECT_FLOAT_EQ(w, 800.0f);
    EXPECT_FLOAT_EQ(h, 600.0f);
    // Resize limits: a maximum of 0 is no limit; the decoration adds on.
    WindowDelegate.minWidth = 100;
    WindowDelegate.minHeight = 50;
    WindowDelegate.maxWidth = 0;
    WindowDelegate.maxHeight = 400;
    WindowWillResize(5000, 5000, 640, 480, 2, 20, &w, &h);
    EXPECT_FLOAT_EQ(w, 5000.0f);
    EXPECT_FLOAT_EQ(h, 420.0f);
    WindowWillResize(10, 10, 640, 480, 2, 20, &w, &h);
    EXPECT_FLOAT_EQ(w, 102.0f);
    EXPECT_FLOAT_EQ(h, 70.0f);
    // Once the options hold a fixed window, it keeps its size.
    WindowDelegate.optionsApplied = true;
    WindowDelegate.optionFlags = 0;
    WindowWillResize(10, 10, 640, 480, 2, 20, &w, &h);
    EXPECT_FLOAT_EQ(w, 640.0f);
}

// The game's option bits set texture interpolation, the cursor, the wait
// for the vertical blank and whether the window may be resized.
TEST_F(WindowTest, TheOptionsSetInterpolationCursorVerticalSyncAndResizing) {
    struct Case {
        uint32_t flags;
        bool on;  // every setting follows its bit
    } cases[] = {{0, false},
                 {kOptionInterpolate | kOptionShowCursor | kOptionWaitVBlank | kOptionResizable, true}};
    const bool interpolation = GR_Texture_Get_Interpolation();
    const uint8_t verticalSync = FrameLoop.verticalSync;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        WindowDelegate_Reset();
        video->SetCursorVisible(true);
        WindowDelegate.optionFlags = c.flags;
        SetWindowOptions();
        EXPECT_EQ(GR_Texture_Get_Interpolation(), c.on);
        EXPECT_EQ(video->Window().cursorVisible, c.on);
        EXPECT_EQ(FrameLoop.verticalSync, c.on ? 1 : 0);
        EXPECT_EQ(video->Window().resizable, c.on);
        EXPECT_TRUE(WindowDelegate.optionsApplied);
    }
    GR_Texture_Set_Interpolation(interpolation);
    FrameLoop.verticalSync = verticalSync;
}

// The message panel closes with its text; the status says whether there is
// one (without a window a person could use, the default text is taken).
TEST_F(WindowTest, TheMessagePanelReportsItsTextAndWhetherItHasOne) {
    static std::vector<std::pair<std::string, bool>> closed;
    closed.clear();
    const auto saved = DialogPanelHooks.messageClosed;
    DialogPanelHooks.messageClosed = [](const char* text, bool status) {
        closed.emplace_back(text, status);
    };
    ShowMessagePanelM("Name", "Ada");
    ShowMessagePanelM("Name", "");
    DialogPanelHooks.messageClosed = saved;
    EXPECT_EQ(closed, (std::vector<std::pair<std::string, bool>>{{"Ada", true}, {"", false}}));
}

// The question panel answers 1 for its OK button and 0 for No, and reports
// the answer while it is still shown.
TEST_F(WindowTest, TheQuestionPanelReportsItsAnswerBeforeItCloses) {
    static std::vector<std::pair<int32_t, bool>> answers;
    answers.clear();
    const auto saved = DialogPanelHooks.questionAnswered;
    DialogPanelHooks.questionAnswered = [](int32_t answer) {
        answers.emplace_back(answer, IsQuestionPanelVisibleM());
    };
    video->SetMessageBoxAnswer(0);
    ShowQuestionPanelM("Sure?");
    video->SetMessageBoxAnswer(1);
    ShowQuestionPanelM("Sure?");
    DialogPanelHooks.questionAnswered = saved;
    EXPECT_EQ(answers, (std::vector<std::pair<int32_t, bool>>{{1, true}, {0, true}}));
    EXPECT_FALSE(IsQuestionPanelVisibleM());
    ASSERT_EQ(video->MessageBoxes().size(), 2u);
    EXPECT_EQ(video->MessageBoxes()[0].buttons, (std::vector<std::string>{"OK", "No"}));
}

TEST_F(WindowTest, ScreenListGivesTheVisiblePartOfEachScreen) {
    std::vector<double> records;
    ASSERT_EQ(GetScreenListM(&records, 100, 100, 3000, 500), 1);
    EXPECT_EQ(records, (std::vector<double>{100, 100, 1920, 500, 0, 0, 1920, 1080}));
    records.clear();
    GetScreenListM(&records, 2000, 0, 2100, 10);  // off the screen
    EXPECT_EQ(records, (std::vector<double>{0, 0, 0, 0, 0, 0, 1920, 1080}));
}

TEST_F(WindowTest, CursorRuleAndFocus) {
    SetWindowCursorM(-1);
    EXPECT_FALSE(video->Window().cursorVisible);
    MouseEntered();
    EXPECT_FALSE(video->Window().cursorVisible);
    MouseExited();
    EXPECT_TRUE(video->Window().cursorVisible);
    SetWindowCursorM(0);
    EXPECT_TRUE(video->Window().cursorVisible);
    // The pointer is moved only while the window has the focus.
    VideoEvent lost;
    lost.kind = VideoEventKind::FocusLost;
    video->QueueEvent(lost);
    Shell_PumpEvents();
    SetMousePositionM(10, 10);
    EXPECT_EQ(video->Window().warpX, -1);
    VideoEvent gained;
    gained.kind = VideoEventKind::FocusGained;
    video->QueueEvent(gained);
    Shell_PumpEvents();
    SetMousePositionM(10, 12);
    EXPECT_EQ(video->Window().warpY, 12);
}

TEST_F(WindowTest, MessageWindowLayout) {
    const MessageRect r = Message_WindowRect(640, 480);
    EXPECT_FLOAT_EQ(r.x, 160.0f);
    EXPECT_FLOAT_EQ(r.width, 320.0f);
    // Only button 2: one button centred, (w - 2 * w/4) wide.
    WindowMessage.button[1].text = "OK";
    MessageRect rects[3];
    int32_t shown[3];
    ASSERT_EQ(Message_ButtonRects(r, rects, shown), 1);
    EXPECT_EQ(shown[0], 1);
    EXPECT_FLOAT_EQ(rects[0].width, 160.0f);
    EXPECT_FLOAT_EQ(rects[0].x, 160.0f + 160.0f - 80.0f);
    EXPECT_FLOAT_EQ(rects[0].y, 120.0f + 240.0f - 20.0f - 20.0f);
    // Three buttons at a quarter of the width apart.
    WindowMessage.button[0].text = "Yes";
    WindowMessage.button[2].text = "Cancel";
    ASSERT_EQ(Message_ButtonRects(r, rects, shown), 3);
    EXPECT_EQ(Message_ButtonCentreX(2, 3, 320), 240);
    EXPECT_FLOAT_EQ(rects[1].width, (320.0f - 80.0f * 4) / 3);
}

TEST_F(WindowTest, ButtonFiresWhenReleasedOverItAfterAPress) {
    WindowMessage.button[0].text = "OK";
    const MessageRect button{100, 100, 50, 20};
    // Pressed outside, released over the button: it fires.
    ViewInput_MouseButton(1, true, false, 10, 10);
    ViewInput_UpdateMouseEvents();
    EXPECT_FALSE(Message_RenderButton(0, button));
    ViewInput_MouseButton(1, false, false, 110, 110);
    ViewInput_UpdateMouseEvents();
    EXPECT_TRUE(Message_RenderButton(0, button));
    // Released elsewhere: nothing.
    ViewInput_MouseButton(1, true, false, 110, 110);
    ViewInput_UpdateMouseEvents();
    Message_RenderButton(0, button);
    ViewInput_MouseButton(1, false, false, 10, 10);
    ViewInput_UpdateMouseEvents();
    EXPECT_FALSE(Message_RenderButton(0, button));
    // A tap over it (the desktop's press and release in one frame) fires a
    // frame later, as a slow click does.
    VideoEvent tap;
    tap.kind = VideoEventKind::MouseButton;
    tap.button = 1;
    tap.x = tap.y = 110;
    tap.down = true;
    Shell_HandleEvent(tap);
    tap.down = false;
    Shell_HandleEvent(tap);
    ViewInput_UpdateMouseEvents();
    EXPECT_FALSE(Message_RenderButton(0, button));
    ViewInput_UpdateMouseEvents();
    EXPECT_TRUE(Message_RenderButton(0, button));
}

TEST_F(WindowTest, WithoutAWindowDialogsTakeThePolicysAnswer) {
    FrameLoop.running = true;
    EXPECT_EQ(ShowMessageExtM("Hello", "A", "B", nullptr), 0);
    EXPECT_FALSE(WindowMessage.bIsInMessageMode);
    EXPECT_FALSE(FrameLoop.held);
    FrameLoop.running = false;
    EXPECT_EQ(ShowMessageExtM("quitting", "A", nullptr, nullptr), 0);
    ShowErrorWindowM("a report");
    // The null back end has no window a person could answer.
    EXPECT_FALSE(video->HasWindow());
    EXPECT_EQ(video->MessageBoxes().size(), 1u);
    EXPECT_EQ(video->MessageBoxes()[0].message, "a report");
}

}  // namespace

namespace {

TEST(FilePanels, FilterTextGivesTheAllowedExtensions) {
    using List = std::vector<std::string>;
    EXPECT_EQ(ParseFileFilters("Images|*.png;*.jpg|All|*.*"), (List{"png", "jpg", "*"}));
    EXPECT_EQ(ParseFileFilters("*.txt"), (List{"txt"}));
    for (const char* all : {"*.*", "*", "*.", ".*"})
        EXPECT_EQ(ParseFileFilters(all), List{}) << all;
    EXPECT_EQ(ParseFileFilters("*.png;*.jpg"), (List{"png", "jpg"}));
    EXPECT_EQ(ParseFileFilters("Text files|*.txt|Orphan"), (List{"txt"}));
    EXPECT_EQ(ParseFileFilters(""), List{});
    EXPECT_EQ(ParseFileFilters(nullptr), List{});
}

TEST(FilePanels, WithoutAWindowThePanelIsCancelled) {
    Engine_ReleasePlatform();
    EXPECT_EQ(ZKGetOpenFileName("*.txt", "a.txt", "/tmp", "Open"), nullptr);
    EXPECT_EQ(ZKGetSaveFileName(nullptr, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace

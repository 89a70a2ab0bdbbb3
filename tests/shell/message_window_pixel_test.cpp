// The in-window message window as Mesa draws it off-screen: its background,
// its message and button texts in the current font, its buttons drawn by the
// pointer, or the game's background and button sprite stretched over their
// places.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/data/runner_load.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/message_window.h"
#include "platform/video/offscreen_video.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/data_file.h"

namespace {

// The view: 320 x 240, so the window is (80, 60) to (240, 180).
constexpr int32_t kW = 320, kH = 240;

std::vector<TextDrawBox>& Drawn() {
    static std::vector<TextDrawBox> boxes;
    return boxes;
}

void Note(const TextDrawBox& box) {
    Drawn().push_back(box);
}

vtwriter::RgbaImage Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    vtwriter::RgbaImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.At(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    return image;
}

class MessageWindowPixelTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
        ASSERT_TRUE(GR_GL_Set_Display_Size(kW, kH));
        ASSERT_TRUE(GR_D3D_Init(kW, kH, 0));
        ViewInput_Reset();
        WindowMessage = _windowMessage{};
        Drawn().clear();
        TextState.observer = Note;
    }
    void TearDown() override {
        TextState.observer = nullptr;
        WindowMessage = _windowMessage{};
        ViewInput_Reset();
        GR_Batch_Reset();
        Modules_Reset(Engine_Modules());
        Engine_ReleasePlatform();
        LoaderTest::TearDown();
    }
    // One frame of the window with the pointer at (x, y), a button held or
    // not; the window's pixels afterwards (RGBA rows from the top).
    std::vector<uint8_t> Frame(int32_t x, int32_t y, bool down) {
        ViewInput_MouseButton(1, down, false, x, y);
        PerformMessageStep();
        std::vector<uint8_t> rgba;
        int32_t w = 0, h = 0;
        EXPECT_TRUE(GR_Display_ReadPixels(&rgba, &w, &h));
        EXPECT_EQ(w * h, kW * kH);
        return rgba;
    }
    static uint32_t Rgb(const std::vector<uint8_t>& rgba, int32_t x, int32_t y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * kW + static_cast<size_t>(x)) * 4];
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    static const TextDrawBox* Line(const std::string& text) {
        for (const TextDrawBox& box : Drawn())
            if (box.text == text) return &box;
        return nullptr;
    }
};

// The message in black, centred across the window 50 points below its top;
// the one button's text centred on the button at its top; a grey window and
// a dark button that lights by the pointer.
TEST_F(MessageWindowPixelTest, TheWindowShowsItsMessageAndButtonTexts) {
    WindowMessage.message = "Hello there";
    WindowMessage.button[1].text = "OK";
    EnterMessageWindowMode(0);
    std::vector<uint8_t> away = Frame(5, 5, false);
    const TextDrawBox* message = Line("Hello there");
    ASSERT_NE(message, nullptr);
    EXPECT_NEAR((message->left + message->right) / 2, 160.0f, 1.0f);
    EXPECT_NEAR(message->top, 110.0f, 1.0f);
    // The button: (120, 140), 80 x 20.
    const TextDrawBox* ok = Line("OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_NEAR((ok->left + ok->right) / 2, 160.0f, 1.0f);
    EXPECT_NEAR(ok->top, 140.0f, 1.0f);
    EXPECT_EQ(Rgb(away, 85, 65), 0x808080u);  // the window
    EXPECT_EQ(Rgb(away, 40, 30), 0x000000u);  // outside it
    EXPECT_EQ(Rgb(away, 122, 158), 0x404040u);
    EXPECT_EQ(Rgb(away, 120, 150), 0x000000u);  // the button's outline
    const std::vector<uint8_t> over = Frame(125, 155, false);
    EXPECT_EQ(Rgb(over, 122, 158), 0xC0C0FFu);
    const std::vector<uint8_t> pressed = Frame(125, 155, true);
    EXPECT_EQ(Rgb(pressed, 122, 158), 0xC0C0C0u);
    EXPECT_TRUE(WindowMessage.bIsInMessageMode);
    Frame(125, 155, false);
    EXPECT_FALSE(WindowMessage.bIsInMessageMode) << "released over the button";
}

// message_background's picture is stretched over the whole window.
TEST_F(MessageWindowPixelTest, ABackgroundIsStretchedOverTheWindow) {
    vtwriter::DataFile f;
    vtwriter::RgbaImage halves(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = halves.At(x, y);
            p[x < 2 ? 0 : 2] = 255;
            p[3] = 255;
        }
    f.AddImageBackground("bg_halves", halves);
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    MessageSetBackgroundM(0);
    WindowMessage.message = "x";
    WindowMessage.button[1].text = "OK";
    EnterMessageWindowMode(0);
    const std::vector<uint8_t> shot = Frame(5, 5, false);
    EXPECT_EQ(Rgb(shot, 82, 62), 0xFF0000u);
    EXPECT_EQ(Rgb(shot, 155, 100), 0xFF0000u);
    EXPECT_EQ(Rgb(shot, 165, 100), 0x0000FFu);
    EXPECT_EQ(Rgb(shot, 237, 177), 0x0000FFu);
    EXPECT_EQ(Rgb(shot, 78, 100), 0x000000u);
    EXPECT_EQ(Rgb(shot, 242, 100), 0x000000u);
}

// message_button's sprite takes the button's place at its own size: frame 0
// with the pointer away (or pressed elsewhere), 1 over it, 2 pressed over it.
TEST_F(MessageWindowPixelTest, AButtonSpriteShowsItsFrameByThePointer) {
    vtwriter::DataFile f;
    f.AddImageSprite("spr_button",
                     {Solid(40, 10, 255, 0, 0), Solid(40, 10, 0, 255, 0), Solid(40, 10, 0, 0, 255)});
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    MessageSetButtonSpriteM(0);
    WindowMessage.button[1].text = "OK";
    EnterMessageWindowMode(0);
    // The button: (140, 150), 40 x 10.
    struct Case {
        int32_t x, y;
        bool down;
        uint32_t colour;
    };
    const Case cases[] = {{5, 5, false, 0xFF0000},
                          {150, 155, false, 0x00FF00},
                          {150, 155, true, 0x0000FF},
                          {5, 5, true, 0xFF0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << (c.down ? " down" : ""));
        const std::vector<uint8_t> shot = Frame(c.x, c.y, c.down);
        EXPECT_EQ(Rgb(shot, 142, 152), c.colour);
        EXPECT_EQ(Rgb(shot, 177, 158), c.colour);
        EXPECT_EQ(Rgb(shot, 138, 155), 0x808080u);
    }
}

}  // namespace

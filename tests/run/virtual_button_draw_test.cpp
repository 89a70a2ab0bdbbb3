// The shown virtual buttons drawn after a step: opaque white rectangles
// placed from GUI space into the window, drawn off-screen and read back.
#include <gtest/gtest.h>

#include "engine/graphics/matrices.h"
#include "engine/room/room_table.h"
#include "engine/run/input_state.h"
#include "engine/runtime/command_line.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

class VirtualButtonDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        CommandLine_ResetAll();
        IO_Init();
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    }
    void TearDown() override {
        IO_End();
        Room_DisplayState() = RoomDisplayState{};
        PixelTest::TearDown();
    }
};

TEST_F(VirtualButtonDrawTest, ShownButtonsAreWhiteRectanglesScaledFromGuiSpace) {
    // GUI units are two window pixels.
    Room_DisplayState().guiWidth = kSize / 2;
    Room_DisplayState().guiHeight = kSize / 2;
    const int32_t shown = IO_AddVirtualButton(4, 6, 8, 4, 65);
    IO_ShowVirtualButton(shown - 1, true);
    IO_AddVirtualButton(20, 20, 4, 4, 66);  // in use, not shown
    IO_DrawVirtualButtons();
    const std::vector<uint8_t> screen = Screen();
    // Window pixels 8-23 across, 12-19 down.
    const struct {
        int32_t x, y;
        uint32_t colour;
    } pixels[] = {{8, 12, kWhite},  {23, 19, kWhite}, {15, 15, kWhite}, {7, 15, kBlack},
                  {24, 15, kBlack}, {15, 11, kBlack}, {15, 20, kBlack}, {44, 44, kBlack}};
    for (const auto& p : pixels) EXPECT_TRUE(Near(screen, kSize, p.x, p.y, p.colour));
}

TEST_F(VirtualButtonDrawTest, NothingIsDrawnWithoutShownButtons) {
    IO_AddVirtualButton(0, 0, kSize, kSize, 65);
    IO_DrawVirtualButtons();
    EXPECT_TRUE(Near(Screen(), kSize, kSize / 2, kSize / 2, kBlack));
}

}  // namespace

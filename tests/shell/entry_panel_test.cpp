// The in-window text entry: typing, Backspace, Return and Escape taken from
// the view's input block, the length limit, earlier typing kept out, the
// answer policy without a window, and the panel's pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/keyboard_mouse.h"
#include "engine/shell/entry_panel.h"
#include "tests/common/graphics_fixture.h"

namespace {

constexpr int32_t kBackspace = 8, kReturn = 13, kEscape = 27;

void Type(const std::string& latin1) {
    for (unsigned char c : latin1) AppendToIOString(c);
}

void Press(int32_t key) {
    FakeKeyDown(key);
    FakeKeyUp(key);
}

class EntryPanelTest : public ::testing::Test {
protected:
    void SetUp() override { ViewInput_Reset(); }
    void TearDown() override {
        EntryPanel = CEntryPanel{};
        ViewInput_Reset();
    }
};

TEST_F(EntryPanelTest, TypingEditsTheDefaultAndReturnAcceptsIt) {
    Type("zz");  // typed before the panel opened: not the panel's
    EntryPanel_Open("Name?", "Ann");
    Type("ie");
    EXPECT_TRUE(EntryPanel_TakeInput());
    EXPECT_EQ(EntryPanel.text, "Annie");
    Press(kBackspace);
    Type("\xE9");  // e acute, two bytes in UTF-8
    EXPECT_TRUE(EntryPanel_TakeInput());
    EXPECT_EQ(EntryPanel.text, "Anni\xC3\xA9");
    // Backspace takes back the whole character.
    Press(kBackspace);
    EXPECT_TRUE(EntryPanel_TakeInput());
    EXPECT_EQ(EntryPanel.text, "Anni");
    // The typing was taken out of the view: the game does not see it.
    EXPECT_EQ(ViewInput.state.keyboardStringLength, 0);
    Press(kReturn);
    EXPECT_FALSE(EntryPanel_TakeInput());
    EXPECT_TRUE(EntryPanel.accepted);
    EXPECT_EQ(EntryPanel.text, "Anni");
}

TEST_F(EntryPanelTest, EscapeCancelsAndTheLineIsLimited) {
    EntryPanel_Open("Name?", "");
    Press(kBackspace);  // nothing to take back
    for (int i = 0; i < 3; ++i) {
        Type(std::string(500, 'x'));
        EntryPanel_TakeInput();
    }
    EXPECT_EQ(EntryPanel.text.size(), kEntryPanelLimit);
    Press(kEscape);
    EXPECT_FALSE(EntryPanel_TakeInput());
    EXPECT_FALSE(EntryPanel.accepted);
}

TEST_F(EntryPanelTest, WithoutAWindowTheDefaultTextIsTheAnswer) {
    EXPECT_EQ(EntryPanel_Run("Name?", "Ann"), "Ann");
    EXPECT_EQ(EntryPanel_Run("Name?", nullptr), "");
}

class EntryPanelPixels : public PixelTest {};

TEST_F(EntryPanelPixels, ThePanelCoversTheMiddleWithAWhiteField) {
    EntryPanel_Open("", "");
    EntryPanel_Draw();
    const std::vector<uint8_t> s = Screen();
    // The window is 64 x 64: the panel spans 16-47, the field 24-39 across
    // and 20-43 down, its text starting at 28.
    EXPECT_TRUE(Near(s, kSize, 17, 17, 0xFF505050u));
    EXPECT_TRUE(Near(s, kSize, 46, 46, 0xFF505050u));
    EXPECT_TRUE(Near(s, kSize, 25, 42, 0xFFFFFFFFu));
    EXPECT_TRUE(Near(s, kSize, 38, 21, 0xFFFFFFFFu));
    EXPECT_FALSE(Near(s, kSize, 10, 10, 0xFF505050u));
    EXPECT_FALSE(Near(s, kSize, 50, 30, 0xFF505050u));
    EntryPanel = CEntryPanel{};
}

}  // namespace

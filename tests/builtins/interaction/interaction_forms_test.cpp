// The Interaction family's typed form keyboard_check: real keys, the no-key
// and any-key pseudo-keys, and keys outside the table.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/builtins/common/typed_forms.h"
#include "engine/run/input_state.h"

namespace {

class KeyboardCheckForm : public ::testing::Test {
protected:
    void SetUp() override { std::memset(Input.keyDown, 0, sizeof Input.keyDown); }
    void TearDown() override { std::memset(Input.keyDown, 0, sizeof Input.keyDown); }
};

TEST_F(KeyboardCheckForm, PseudoKeysAskAboutEveryKey) {
    struct Case {
        int held;  // -1: none
        int32_t key;
        bool down;
    } cases[] = {
        {-1, 0, true},
        {-1, 1, false},
        {-1, 65, false},
        {-1, 256, false},
        {65, 0, false},
        {65, 1, true},
        {65, 65, true},
        {65, 66, false},
        {255, 255, true},
        {255, 1, true},
        {255, 256, false},
        {255, -1, false},
        // The pseudo-keys' own codes are among the keys they ask about.
        {1, 1, true},
        {1, 0, false},
        {0, 1, true},
    };
    for (const Case& c : cases) {
        std::memset(Input.keyDown, 0, sizeof Input.keyDown);
        if (c.held >= 0) Input.keyDown[c.held] = 1;
        EXPECT_EQ(keyboard_check_typed(c.key), c.down)
            << "key " << c.key << " with " << c.held << " held";
    }
}

}  // namespace

/*
 * Checks the text that event numbers and key codes turn into, by running tables of number and name
 * pairs through GetEventName and GetKeyName. The event table needs a loaded game, since a
 * collision event takes the other object's name from the loaded objects; the key table needs none.
 * Both tables mix ordinary values with ones outside a known range, where a placeholder such as
 * <unknown> is expected.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/script/event_info.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

struct NameCase {
    int32_t type;
    // Its meaning depends on type: an alarm number for type 2, an object index for type 4, a key
    // code for types 5, 9 and 10.
    int32_t subtype;
    const char* name;
};

TEST(EventNames, LongNamesOfEveryType) {
    FixtureGame game;
    game.AddObject("obj_a");
    // Second object added, so index 1: collision sub-type 1 reads as obj_wall, while sub-type 7
    // has no object behind it and reads as <undefined>.
    game.AddObject("obj_wall");
    ASSERT_TRUE(game.Load());
    const NameCase cases[] = {
        {0, 0, "Create Event"},
        {1, 0, "Destroy Event"},
        {2, 11, "Alarm Event for alarm 11"},
        {3, 0, " Step Event0"},
        {3, 2, " Step Event2"},
        {4, 1, " Step Eventobj_wall"},
        {4, 7, " Step Event<undefined>"},
        {5, 13, "Keyboard Event for <Enter> Key"},
        {5, 65, "Keyboard Event for A-key Key"},
        {6, 0, "Mouse Event for Left Button"},
        {6, 28, "Mouse Event for Joystick 1 Button 8"},
        {6, 43, "Mouse Event for Joystick 2 Button 8"},
        {6, 58, "Mouse Event for Glob Middle Released"},
        {6, 61, "Mouse Event for Mouse Wheel Down"},
        {6, 12, "Mouse Event for <unknown>"},
        {6, 62, "Mouse Event for <unknown>"},
        {7, 0, "Other Event: Outside Room"},
        {7, 10, "Other Event: User Defined 0"},
        {7, 25, "Other Event: User Defined 15"},
        {7, 30, "Other Event: Close Button"},
        {7, 47, "Other Event: Outside View 7"},
        {7, 57, "Other Event: Boundary View 7"},
        {7, 58, "Other Event: Animation Update"},
        {7, 59, "Other Event: <unknown>"},
        {7, -1, "Other Event: <unknown>"},
        {7, 60, "Async Event: Image Loaded"},
        {7, 63, "Async Event: Dialog"},
        {7, 64, "Async Event: <unknown>"},
        {7, 72, "Async Event: Save-Load"},
        {7, 75, "Async Event: System Event"},
        {7, 76, "Async Event: <unknown>"},
        {8, 64, "Draw Event"},
        {9, 32, "Key Press Event for <Space> Key"},
        {10, 112, "Key Release Event for F1 Key"},
        {11, 0, "<Unknown Event>"},
        {12, 0, "<Unknown Event>"},
        {13, 0, "<Unknown Event>"},
        {14, 0, "PreCreate Event"},
        {15, 0, "<Unknown Event>"},
        {-1, 0, "<Unknown Event>"},
    };
    for (const NameCase& c : cases) {
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(std::string(GetEventName(c.type, c.subtype)), c.name)
            << c.type << "/" << c.subtype;
    }
}

TEST(EventNames, KeyNames) {
    struct KeyCase {
        int32_t key;
        const char* name;
    };
    // Runs are tested at both ends: 48 + 9 = 57 is 9-key, 96 + 9 = 105 is Keypad-9, 112 + 11 = 123
    // is F12. Code 108 is a hole inside the keypad run, and 124 lies just past F12.
    const KeyCase cases[] = {
        {0, "<no key>"},    {1, "<any key>"},
        {8, "<Backspace>"}, {9, "<Tab>"},
        {13, "<Enter>"},    {16, "<Shift>"},
        {17, "<Ctrl>"},     {18, "<Alt>"},
        {27, "<Escape>"},   {32, "<Space>"},
        {33, "<Page Up>"},  {34, "<Page Down>"},
        {35, "<End>"},      {36, "<Home>"},
        {37, "<Left>"},     {38, "<Up>"},
        {39, "<Right>"},    {40, "<Down>"},
        {45, "<Insert>"},   {46, "<Delete>"},
        {48, "0-key"},      {57, "9-key"},
        {65, "A-key"},      {90, "Z-key"},
        {96, "Keypad-0"},   {105, "Keypad-9"},
        {106, "Keypad *"},  {107, "Keypad +"},
        {108, "<unknown>"}, {109, "Keypad -"},
        {110, "Keypad ."},  {111, "Keypad /"},
        {112, "F1"},        {122, "F11"},
        {123, "F12"},       {124, "<unknown>"},
        {2, "<unknown>"},   {97 + 128, "<unknown>"},
        {-1, "<unknown>"},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(std::string(GetKeyName(c.key)), c.name) << c.key;
}

}  // namespace

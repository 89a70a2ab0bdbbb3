// The Resource family's registration for files of the generation before 800:
// the legacy counts of the creating built-ins and the alpha forms, in place
// of the current counts and the unsupported sprite and background forms.
#include <gtest/gtest.h>

#include "engine/builtins/resource/resource_builtins.h"
#include "engine/data/game_header.h"
#include "engine/script/builtin_functions.h"

namespace {

class ResourceRegistrationTest : public ::testing::Test {
protected:
    void TearDown() override {
        FreeBuiltinFunctions();
        Header_Reset();
    }
    // The registered count of a name, -2 when it is not registered.
    static int32_t Count(const char* name) {
        int32_t index = -1, count = -2;
        if (!FindBuiltinFunction(name, &index)) return -2;
        GetBuiltinFunctionInfo(index, nullptr, nullptr, &count, nullptr);
        return count;
    }
};

TEST_F(ResourceRegistrationTest, EachGenerationRegistersItsOwnForms) {
    struct Row {
        const char* name;
        int32_t current, legacy;
    } rows[] = {
        {"sprite_add", 6, 8},
        {"sprite_create_from_screen", 8, 10},
        {"sprite_add_from_screen", 7, 5},
        {"sprite_create_from_surface", 9, 11},
        {"sprite_add_from_surface", 8, 6},
        {"sprite_replace", 7, 9},
        {"sprite_add_alpha", -2, 6},
        {"sprite_replace_alpha", -2, 7},
        {"sprite_add_sprite", 1, -2},
        {"sprite_save_strip", 2, -2},
        {"background_create_colour", 3, 4},
        {"background_create_from_screen", 6, 7},
        {"background_add", 3, 4},
        {"background_add_alpha", -2, 2},
        {"background_replace_background", 2, -2},
        {"asset_get_type", 1, 1},
    };
    for (int32_t generation : {800, 700}) {
        FreeBuiltinFunctions();
        Header_SetDataGeneration(generation);
        InitResourceFunctions();
        for (const Row& r : rows)
            EXPECT_EQ(Count(r.name), generation >= 800 ? r.current : r.legacy)
                << r.name << " " << generation;
    }
}

}  // namespace

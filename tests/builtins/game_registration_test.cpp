// The Game family's registration against its golden list (one line per name
// in registration order: "name count", or "name count = earlier" for a name
// sharing an earlier name's function), outside and in the layer format.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/builtins/builtin_families.h"
#include "engine/builtins/typed_forms.h"
#include "engine/room/room_table.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/build_paths.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

struct GameGoldenEntry {
    std::string name;
    int32_t count = 0;
    std::string aliasOf;  // empty unless the line names an earlier entry
};

std::vector<GameGoldenEntry> ReadGameGolden() {
    std::ifstream in(std::string(vttest::SourceDir()) + "/tests/builtins/golden/game.txt");
    EXPECT_TRUE(in.good());
    std::vector<GameGoldenEntry> entries;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        GameGoldenEntry e;
        std::string equals;
        fields >> e.name >> e.count >> equals >> e.aliasOf;
        entries.push_back(e);
    }
    return entries;
}

class GameRegistration : public RecordErrorsTest {
protected:
    void TearDown() override {
        Header_SetSecondGeneration(false);
        game.Reset();
        RecordErrorsTest::TearDown();
    }
    // The family registered alone; its entries compared with the golden list
    // (without the names the layer format leaves out).
    void ExpectGolden(const std::vector<std::string>& leftOut) {
        FreeBuiltinFunctions();
        InitGameFunctions();
        std::vector<GameGoldenEntry> expected;
        for (const GameGoldenEntry& e : ReadGameGolden()) {
            bool out = false;
            for (const std::string& name : leftOut) out = out || e.name == name;
            if (!out) expected.push_back(e);
        }
        ASSERT_EQ(BuiltinFunctionCount(), static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
            const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(i);
            const GameGoldenEntry& e = expected[static_cast<size_t>(i)];
            EXPECT_EQ(entry->name, e.name) << "entry " << i;
            EXPECT_EQ(entry->argumentCount, e.count) << e.name;
            int32_t earlier = -1;
            if (!e.aliasOf.empty()) {
                ASSERT_TRUE(FindBuiltinFunction(e.aliasOf.c_str(), &earlier)) << e.aliasOf;
                EXPECT_EQ(entry->function, GetBuiltinFunctionEntry(earlier)->function) << e.name;
            } else {
                // Only aliases share a function.
                for (int32_t k = 0; k < i; ++k)
                    EXPECT_NE(GetBuiltinFunctionEntry(k)->function, entry->function) << e.name;
            }
        }
    }

    FixtureGame game;
};

TEST_F(GameRegistration, NamesCountsAndOrderFollowTheGoldenList) {
    ExpectGolden({});
}

TEST_F(GameRegistration, TheLayerFormatLeavesOutInstanceCreateButNotItsTypedForm) {
    Header_SetSecondGeneration(true);
    ExpectGolden({"instance_create"});
    int32_t index = -1;
    EXPECT_FALSE(FindBuiltinFunction("instance_create", &index));

    const int object = game.AddObject("obj_a");
    ASSERT_TRUE(game.Load());
    Room_SetLastInstanceId(INSTANCE_ID_FIRST);
    const int32_t id = instance_create_direct(object, 3, 4);
    const CInstance* made = Instance_FindById(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->i_x, 3.0f);
    EXPECT_TRUE(made->i_onlayer);
    EXPECT_EQ(Errors(), "");
}

}  // namespace

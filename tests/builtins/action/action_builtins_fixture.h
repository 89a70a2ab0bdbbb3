// A fixture for the Action family's built-ins: the fixture game of the Game
// family's tests (objects added by the test before LoadGame, a 16 x 16 box
// sprite) with the Game and Action families registered, the relative flag
// off around each test, and calls made by name with an instance as self.
#pragma once

#include <string>
#include <vector>

#include "engine/builtins/action/action_builtins.h"
#include "engine/script/code.h"
#include "tests/common/builtin_call.h"
#include "tests/common/game_builtins_fixture.h"

class ActionBuiltinsTest : public GameBuiltinsTest {
protected:
    void SetUp() override {
        GameBuiltinsTest::SetUp();
        SetArgumentRelative(0);
    }
    void TearDown() override {
        SetArgumentRelative(0);
        GameBuiltinsTest::TearDown();
    }
    void LoadActions() {
        LoadGame();
        InitActionFunctions();
    }
    // The action with self as the caller (and as other).
    static RValue Act(CInstance* self, const char* name, std::vector<RValue> args = {}) {
        return CallBuiltinAs(self, self, name, std::move(args));
    }
    static void Relative(bool on) { SetArgumentRelative(on ? 1 : 0); }
};

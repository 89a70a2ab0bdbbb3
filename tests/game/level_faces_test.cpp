// The level faces of the mission select drawn off-screen by the runner
// program: a face with all seven marks earned, one with only its first, one
// with none, each with its thumbnail, and a locked face showing only its
// "?". The slot holds missions 1-3 done (mission 2 with every mark), so
// the unbroken run is 3: missions 5-8 and every second mission are locked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::Offscreen;
using scenario::ReadShot;
using scenario::Shot;

// The 640 x 480 menu room fills its window one pixel a unit. The first
// missions lie in two columns left of the centre (odd maps at x 96, even
// ones at 232, two a row from y 164, 40 apart), the second missions in two
// columns right of it.
constexpr double kScaleX = 1;
constexpr double kRoomCentre = 320;
constexpr double kOddColumn = 96, kEvenColumn = 232, kSecondSnowColumn = 544;
// The face's own space: its origin 48 left of the button's centre; the
// thumbnail's centre at the origin, 8 units each way; the marks 13.6 apart
// from 22 right of it, 8 below.
constexpr double kFaceLeft = 48, kThumbHalf = 8, kFirstMark = 22, kMarkStep = 13.6, kMarkY = 8;

int ScreenX(double roomX) {
    return static_cast<int>(roomX * kScaleX + 0.5);
}
double FaceOrigin(double column) {
    return kRoomCentre + column - 320 - kFaceLeft;
}

int Sum(const Shot& s, int x, int y) {
    const uint8_t* p = s.At(x, y);
    return p[0] + p[1] + p[2];
}

// Pixels of the box round (cx, cy) whose colour is more than 8 (in sum)
// from the reference.
int Differing(const Shot& s, int cx, int cy, int hw, int hh, int reference) {
    int n = 0;
    for (int y = cy - hh; y <= cy + hh; ++y)
        for (int x = cx - hw; x <= cx + hw; ++x)
            if (std::abs(Sum(s, x, y) - reference) > 8) ++n;
    return n;
}

// The face's own colour: between the thumbnail and the button's left edge.
int FaceColour(const Shot& s, double column, int faceY) {
    return Sum(s, ScreenX(FaceOrigin(column) - kThumbHalf - 4), faceY + 2);
}

int MarkSum(const Shot& s, double column, int mark, int faceY) {
    const int x = ScreenX(FaceOrigin(column) + kFirstMark + kMarkStep * mark);
    return Sum(s, x, faceY + static_cast<int>(kMarkY));
}

std::string Slot() {
    std::string ini = "[Other]\r\nName=\"FACE\"\r\ncom.valmorth.tessrift=\"1\"\r\n";
    ini += "[MissionsCompleteEasy]\r\n11=\"1\"\r\n12=\"1\"\r\n13=\"1\"\r\n";
    for (const char* section : {"MissionsCompleteNormal", "MissionsCompleteHard",
                                "MissionsCompleteVeryHard", "GoldSkull", "NotHit"})
        ini += std::string("[") + section + "]\r\n12=\"1\"\r\n";
    return ini + "[BestTime]\r\n12=\"30\"\r\n";
}

TEST(LevelFaces, MarksThumbnailsAndTheLockedFace) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"), Slot());
    TempDir dir;
    const std::string script = dir.File("faces.txt");
    // Missions is the main menu's first button: Enter once shows the
    // selection, the second presses it.
    std::ofstream(script) << "60 key down enter\n62 key up enter\n90 key down enter\n"
                             "92 key up enter\n";
    std::string out;
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         Offscreen({"--audio=null", "--room=rm_main_menu", "--global=user=1",
                                    "--input=" + script, "--max-steps=200",
                                    "--screenshot=190:" + dir.File("faces.png")}),
                         &out),
              0)
        << out;
    ASSERT_NE(out.find("Stopped after 200 steps in room rm_mission_select"), std::string::npos)
        << out;
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("faces.png"), &shot));
    ASSERT_EQ(shot.w, 640);
    ASSERT_EQ(shot.h, 480);

    // Faces of missions 2, 3, 4 and 6: a column and a row each.
    struct Face {
        double column;
        int y;
    };
    constexpr Face kMission2{kEvenColumn, 164}, kMission3{kOddColumn, 204},
        kMission4{kEvenColumn, 204}, kMission6{kEvenColumn, 244}, kMission10{kSecondSnowColumn, 164};
    const int thumbW = static_cast<int>(kThumbHalf * kScaleX) - 2,
              thumbH = static_cast<int>(kThumbHalf) - 2;
    for (const Face& f : {kMission2, kMission3, kMission4})
        EXPECT_GT(Differing(shot, ScreenX(FaceOrigin(f.column)), f.y, thumbW, thumbH,
                            FaceColour(shot, f.column, f.y)),
                  20)
            << "no thumbnail on the face at " << f.column << ", " << f.y;

    // A missed mark is drawn black: darker than the face; an earned one in
    // its own colours, brighter than a missed one.
    const auto mark = [&shot](const Face& f, int n) { return MarkSum(shot, f.column, n, f.y); };
    const int missed = mark(kMission3, 1);
    EXPECT_LT(missed + 20, FaceColour(shot, kMission3.column, kMission3.y));
    for (int n = 0; n < 7; ++n) {
        EXPECT_GT(mark(kMission2, n), missed + 20) << "mission 2, mark " << n;
        EXPECT_LE(mark(kMission4, n), missed + 4) << "mission 4, mark " << n;
        if (n > 0) {
            EXPECT_LE(mark(kMission3, n), missed + 4) << "mission 3, mark " << n;
        }
    }
    EXPECT_GT(mark(kMission3, 0), missed + 20);

    // Locked faces (mission 6, and mission 10 in the second column): no
    // thumbnail and no marks, a "?" at the button's centre.
    for (const Face& f : {kMission6, kMission10}) {
        const double column = f.column;
        const int y = f.y;
        const int face = FaceColour(shot, column, y);
        const int x = ScreenX(FaceOrigin(column));
        EXPECT_EQ(Differing(shot, x, y, thumbW, thumbH, face), 0) << column;
        // Marks 4-6, clear of the "?".
        const int marks = ScreenX(FaceOrigin(column) + kFirstMark + kMarkStep * 5);
        EXPECT_EQ(Differing(shot, marks, y + static_cast<int>(kMarkY), 20, 2, face), 0) << column;
        EXPECT_GT(Differing(shot, ScreenX(FaceOrigin(column) + kFaceLeft), y, 12, 10, face), 10)
            << "no ? on the locked face, column " << column;
    }
}

}  // namespace

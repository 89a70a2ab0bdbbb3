// Scenario runs of the packed game through the runner program: the boot
// script during the intro, a level skeleton entered with --room and
// --global, drawn off-screen with the generated sprites, and the player
// walked by the keys and a scripted pad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/camera/camera_lens.h"
#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_pixels.h"
#include "tests/game/scenario_runs.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::DrawnAndPlayed;
using scenario::Offscreen;
using scenario::PlayDrawnAndPlayed;
using scenario::RanAsOneGame;
using scenario::ReadShot;
using scenario::SameHue;
using scenario::Shot;

// The backdrop covers the window, drawn at 0.34 over black: every corner
// shows something of it, none more than a third of full brightness.
void ExpectDimmedBackdrop(const Shot& shot) {
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{shot.w - 3, 2}, std::pair{2, shot.h - 3},
                               std::pair{shot.w - 3, shot.h - 3}}) {
        const uint8_t* p = shot.At(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 0) << x << "," << y;
        for (int c = 0; c < 3; ++c) EXPECT_LE(p[c], 0.34 * 255 + 1) << x << "," << y;
    }
}

// A screenshot is what the window shows: opaque everywhere, whatever the
// drawing left in the frame's alpha (the intro's and a level's leave less).
void ExpectOpaque(const Shot& shot) {
    size_t translucent = 0;
    for (size_t a = 3; a < shot.rgba.size(); a += 4) translucent += shot.rgba[a] != 255;
    EXPECT_EQ(translucent, 0u);
}

// The boot script plays through the intro to the next room; the controller
// draws nothing over the intro's frame.
TEST(ScenarioRun, BootPlaysTheIntro) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"), "[Other]\r\nLang=\"0\"\r\n");
    TempDir dir;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/01-boot.txt";
    const DrawnAndPlayed runs =
        PlayDrawnAndPlayed({"--input=" + script}, {{100, dir.File("boot.png")}},
                           {"--audio=wav:" + dir.File("boot.wav")}, 400, saves);
    const std::string& out = runs.played.out;
    ASSERT_TRUE(RanAsOneGame(runs));
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped after 400 steps"), std::string::npos) << out;
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("boot.png"), &shot));
    // The logo in the middle; at the corners the backdrop at 0.34.
    EXPECT_GT(shot.At(shot.w / 2, shot.h / 2)[0], 128);
    ExpectDimmedBackdrop(shot);
    ExpectOpaque(shot);
}

// The intro with a stored language and slot, nothing pressed: the logo
// fading in at step 60, the title from step 168. A store a crash cut
// short (its temporary file beside slot 1) is cleared at the start and the
// slot itself still loads.
TEST(ScenarioRun, TheIntroWithAStoredLanguage) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                  "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
    WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                  "[Options]\r\nMusic=\"0.3\"\r\nVoice=\"1\"\r\n");
    const std::string slot = ReadFileBytes(saves.File("Valmorth_Tessrift_Save_1"));
    const std::string partial = saves.File("Valmorth_Tessrift_Save_1.vt-partial-Ab12Cd");
    std::ofstream(partial) << "W09wdGlvbn";
    TempDir dir;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/03-intro.txt";
    const DrawnAndPlayed runs =
        PlayDrawnAndPlayed({"--input=" + script}, {{60, dir.File("logo.png")}},
                           {"--audio=wav:" + dir.File("intro.wav")}, 400, saves);
    const std::string& out = runs.played.out;
    ASSERT_TRUE(RanAsOneGame(runs));
    EXPECT_NE(out.find("Stopped after 400 steps in room rm_title"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(ReadFileBytes(saves.File("Valmorth_Tessrift_Save_1")), slot);
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("logo.png"), &shot));
    // The logo under a cover at 0.28: red dimmed to about 0.72 of full.
    const int red = shot.At(shot.w / 2, shot.h / 2)[0];
    EXPECT_GT(red, 150);
    EXPECT_LT(red, 215);
    ExpectDimmedBackdrop(shot);
}

// The samples of a WAV file (16-bit PCM or 32-bit float, as the runner's
// WAV output writes it), channels interleaved, scaled to -1 .. 1, with its
// rate and channel count; empty when the file is neither.
struct Wav {
    std::vector<double> samples;
    uint32_t rate = 0;
    uint16_t channels = 0;
};

Wav ReadWav(const std::string& file) {
    const std::string b = ReadFileBytes(file);
    Wav wav;
    uint16_t tag = 0, bits = 0;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return wav;
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = 0;
        std::memcpy(&size, b.data() + at + 4, 4);
        const size_t body = at + 8, end = std::min(b.size(), body + size);
        if (b.compare(at, 4, "fmt ") == 0 && end - body >= 16) {
            std::memcpy(&tag, b.data() + body, 2);
            std::memcpy(&wav.channels, b.data() + body + 2, 2);
            std::memcpy(&wav.rate, b.data() + body + 4, 4);
            std::memcpy(&bits, b.data() + body + 14, 2);
        } else if (b.compare(at, 4, "data") == 0) {
            const bool pcm16 = tag == 1 && bits == 16, float32 = tag == 3 && bits == 32;
            if (!pcm16 && !float32) return Wav{};
            for (size_t k = body; k + bits / 8 <= end; k += bits / 8) {
                if (pcm16) {
                    int16_t v = 0;
                    std::memcpy(&v, b.data() + k, 2);
                    wav.samples.push_back(v / 32768.0);
                } else {
                    float v = 0;
                    std::memcpy(&v, b.data() + k, 4);
                    wav.samples.push_back(v);
                }
            }
        }
        at = body + size + (size & 1);
    }
    return wav;
}

// Root mean square of the samples from `from` to `to` seconds.
double Rms(const Wav& wav, double from, double to) {
    const size_t frame = wav.channels ? wav.channels : 1;
    const size_t a = static_cast<size_t>(from * wav.rate) * frame;
    const size_t b = std::min(wav.samples.size(), static_cast<size_t>(to * wav.rate) * frame);
    double sum = 0;
    for (size_t k = a; k < b; ++k) sum += wav.samples[k] * wav.samples[k];
    return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

// The intro's sound with slot 1's music volume at 0.3 and at 1. The first
// track is drawn at random: both runs take the same --seed, so the same
// track, and a run on the virtual clock writes the same WAV every time. The
// company line (1.6 s from the start) is over by 1.8 s; from there to the
// title (step 168, 2.8 s) only the track plays, at the gain its volume
// gives (the volume times 1 for music).
TEST(ScenarioRun, TheIntroMusicFollowsTheSlotsVolume) {
    TempDir dir;
    const auto run = [&](const char* music, const std::string& wav) {
        ScopedRunnerSaveArea saves;
        WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                      "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
        WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                      std::string("[Options]\r\nMusic=\"") + music + "\"\r\nVoice=\"1\"\r\n");
        std::string out;
        const std::string script =
            std::string(vttest::SourceDir()) + "/tests/game/scenarios/03-intro.txt";
        EXPECT_EQ(
            RunProgram(vttest::RunnerProgram(),
                       {"--video=null", "--clock=virtual", "--no-splash", "--seed=5",
                        "--audio=wav:" + dir.File(wav), "--max-steps=200", "--input=" + script},
                       &out),
            0)
            << out;
        return ReadWav(dir.File(wav));
    };
    const Wav quiet = run("0.3", "quiet.wav"), full = run("1", "full.wav");
    ASSERT_GT(quiet.rate, 0u);
    ASSERT_EQ(quiet.rate, full.rate);
    EXPECT_EQ(run("0.3", "again.wav").samples, quiet.samples);  // the run repeats itself
    // The company line and the track from the start, then the track alone.
    EXPECT_GT(Rms(full, 0.1, 1.6), Rms(full, 1.8, 2.7));
    const double fullMusic = Rms(full, 1.8, 2.7);
    ASSERT_GT(fullMusic, 0.01);
    EXPECT_NEAR(Rms(quiet, 1.8, 2.7) / fullMusic, 0.3, 0.03);
}

// A level skeleton entered straight from the command line and started with
// Escape: status 0, and its player's body (the no-weapon sprite, the blue
// jacket lying in its plane above the floor) over the ground.
TEST(ScenarioRun, ASkeletonRoomFromTheCommandLine) {
    TempDir dir;
    dir.Write("start.txt", "2 key down escape\n3 key up escape\n");
    std::string out;
    ASSERT_EQ(
        RunProgram(vttest::RunnerProgram(),
                   Offscreen({"--audio=null", "--max-steps=12", "--room=rm_onslaught_facility",
                              "--global=game_mode=1",  // an arena: never won for want of zombies
                              "--input=" + dir.File("start.txt"),
                              "--screenshot=10:" + dir.File("skeleton.png"), "-game", vttest::BoardGameFile()}),
                   &out),
        0)
        << out;
    EXPECT_NE(out.find("Scenario: going to room rm_onslaught_facility (--room)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Scenario: global game_mode = 1 (--global)"), std::string::npos) << out;
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("skeleton.png"), &shot));
    // Player 1's jacket (blue) around (640, 360).
    int blue = 0;
    for (int y = 344; y < 376; ++y)
        for (int x = 624; x < 656; ++x) {
            const uint8_t* p = shot.At(x, y);
            blue += p[2] > 180 && p[2] > p[0] + 80;
        }
    EXPECT_GT(blue, 120);
    // The ground below, seen through the level's camera.
    const uint8_t* ground = shot.At(700, 600);
    EXPECT_GT(ground[0] + ground[1] + ground[2], 0);
    ExpectOpaque(shot);
}

// The yard scenario: the ground at noon and at night. At noon each band of
// floor shows its texture's key colour's hue where the camera puts
// it (600 units above the player at (640, 360), looking straight down) and
// the wall run's top shows above the bands; the night frame's corners are
// darker.
struct YardBand {
    const char* kind;
    double worldX;
    const char* texture;  // the palette entry of its texture
};
const YardBand kYardBands[] = {
    {"cement", 352, "bg_cement"},     {"dirt", 416, "bg_dirt"},
    {"grass", 480, "bg_grass"},       {"sand", 544, "bg_sand"},
    {"snow", 608, "bg_snow"},         {"indoor", 672, "spr_floor"},
    {"varnished wood", 736, "bg_wood_varnish"}, {"wood", 800, "bg_wood_floor"},
    {"water", 864, "bg_water"}};

// The texel's hue is the band's (the art varies brightness only).
void ExpectBandHue(const YardBand& band, const uint8_t* p) {
    const std::vector<uint8_t> key = scenario::KeyColour(band.texture);
    ASSERT_EQ(key.size(), 3u) << band.texture;
    EXPECT_TRUE(SameHue(p, key.data(), 0.03))
        << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << " is not the hue of "
        << band.texture;
}

std::string RunYard(TempDir& dir, const std::string& name, const std::string& weather,
                    const std::string& more = "--global=coop=0") {
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/04-yard.txt";
    const int status =
        RunProgram(vttest::RunnerProgram(),
                   Offscreen({"--audio=null", "--input=" + script, "--room=rm_onslaught_facility",
                              // An arena (never won for want of zombies) in the
                              // weather given, not a random one.
                              "--global=game_mode=1", "--global=weatherSelected=0",
                              "--global=weather=" + weather, more, "--max-steps=60",
                              "--screenshot=40:" + dir.File(name), "-game", vttest::BoardGameFile()}),
                   &out);
    EXPECT_EQ(status, 0) << out;
    return dir.File(name);
}

int Brightness(const uint8_t* p) {
    return p[0] + p[1] + p[2];
}

TEST(ScenarioRun, TheYardAtNoonAndAtNight) {
    TempDir dir;
    Shot noon, night;
    ASSERT_TRUE(ReadShot(RunYard(dir, "noon.png", "0"), &noon));
    ASSERT_TRUE(ReadShot(RunYard(dir, "night.png", "2"), &night));
    ASSERT_EQ(noon.w, 1280);
    ASSERT_EQ(noon.h, 720);
    // Ground units to pixels. The view fitting makes view 0 r * 480 units
    // wide over the room's 480 high view; the projection takes that aspect,
    // and the port is the window's 1280 x 720.
    const double aspect = 1280.0 / 720.0;
    const CameraLens lens = CameraLens_ForAspect(aspect);
    const double scaleY = 360.0 / (600.0 * std::tan(lens.verticalFov / 2 * M_PI / 180));
    const double scaleX = scaleY * (1280.0 / 720.0) / aspect;
    const auto screenX = [&](double world) {
        return static_cast<int>(640 + (world - 640) * scaleX);
    };
    const auto screenY = [&](double world) {
        return static_cast<int>(360 + (world - 360) * scaleY);
    };
    int bandsSeen = 0;
    for (const YardBand& band : kYardBands) {
        SCOPED_TRACE(band.kind);
        // The narrowest view shows the bands near the player only.
        if (screenX(band.worldX - 32) < 0 || screenX(band.worldX + 32) >= 1280) continue;
        ++bandsSeen;
        // Near a tile's corner, clear of the towels and above the HUD's
        // mini-map disc in the bottom left corner.
        for (double worldY : {264.0 - 24, 392.0 - 24}) {
            ExpectBandHue(band, noon.At(screenX(band.worldX - 24), screenY(worldY)));
        }
    }
    EXPECT_GE(bandsSeen, 5);
    // The wall run along y 216 stands 32 high: its top, nearer the camera,
    // lies above the first row of tiles; the ground beyond it is not drawn.
    const int wallTopY = static_cast<int>(360 + (216 - 360) * scaleY * 600 / (600 - 32));
    const uint8_t* wall = noon.At(screenX(576), wallTopY);
    EXPECT_GT(Brightness(wall), 150);
    EXPECT_EQ(Brightness(noon.At(640, 4)), 0);
    for (const auto& corner :
         {std::pair{40, 700}, std::pair{1000, 700}, std::pair{40, 130}, std::pair{1000, 130}})
        EXPECT_LT(Brightness(night.At(corner.first, corner.second)) + 60,
                  Brightness(noon.At(corner.first, corner.second)))
            << corner.first << "," << corner.second;
    // The night light hangs 192 above the player with a range of 500: its
    // cut-off circle on the ground lies beyond the frame, so what shows the
    // light round the player is the angle of incidence. Beside the player the
    // ground keeps about the light's grey (0.73 of noon), at the bottom
    // corners about half of that.
    const auto share = [&](int x, int y) {
        return static_cast<double>(Brightness(night.At(x, y))) / Brightness(noon.At(x, y));
    };
    const double beside = share(600, 400);
    EXPECT_NEAR(beside, 187.0 / 255.0, 0.05);
    for (const auto& corner : {std::pair{40, 700}, std::pair{1000, 700}})
        EXPECT_LT(share(corner.first, corner.second), 0.7 * beside)
            << corner.first << "," << corner.second;
}

// Co-op: the HUD's create makes view 1 visible and the end step's fitting
// splits the 1280 x 720 window into two 640 x 720 ports, view 0 following
// player 1 at (640, 360) on the left and view 1 following player 2, made 32
// units below it, on the right. Each half shows the ground round its
// player, with the player's disc at the half's centre.
TEST(ScenarioRun, TheYardInCoopIsSplitIntoTwoViews) {
    TempDir dir;
    Shot shot;
    ASSERT_TRUE(ReadShot(RunYard(dir, "coop.png", "0", "--global=coop=1"), &shot));
    ASSERT_EQ(shot.w, 1280);
    ASSERT_EQ(shot.h, 720);
    // The player's body: its jacket in the palette's player colour (its hue
    // at no less than 60 % of its brightness).
    const std::vector<uint8_t> jacket = scenario::KeyColour("player");
    const int full = jacket[0] + jacket[1] + jacket[2];
    const auto discAt = [&jacket, full](const Shot& shot, int cx, int cy) {
        int blue = 0;
        for (int y = cy - 8; y < cy + 8; ++y)
            for (int x = cx - 12; x < cx + 12; ++x) {
                const uint8_t* p = shot.At(x, y);
                blue += SameHue(p, jacket.data(), 0.03) && p[0] + p[1] + p[2] > 0.6 * full;
            }
        return blue;
    };
    // Each view 426.67 units wide (r * 480 / 2) over the room's 480 high
    // view: the projection takes that aspect, the port is 640 x 720.
    const double aspect = 1280.0 / 720.0 / 2;
    const CameraLens lens = CameraLens_ForAspect(aspect);
    const double scaleY = 360.0 / (600.0 * std::tan(lens.verticalFov / 2 * M_PI / 180));
    const double scaleX = scaleY * (640.0 / 720.0) / aspect;
    // View 0 does not turn (player 1 on the keyboard): the bands stand where
    // the yard test finds them, at half the width round x = 320, and stop at
    // the port's edge.
    int bandsSeen = 0;
    for (const YardBand& band : kYardBands) {
        SCOPED_TRACE(band.kind);
        const int x = static_cast<int>(320 + (band.worldX - 24 - 640) * scaleX);
        if (x < 0 || x >= 640) continue;
        ++bandsSeen;
        ExpectBandHue(band, shot.At(x, static_cast<int>(360 + (240 - 360) * scaleY)));
    }
    EXPECT_GE(bandsSeen, 3);
    EXPECT_GT(discAt(shot, 320, 360), 60);
    // View 1 turns with player 2's aim: its half shows player 2's disc at its
    // centre and lit ground all round it.
    EXPECT_GT(discAt(shot, 960, 360), 60);
    for (int k = 0; k < 8; ++k) {
        const int x = static_cast<int>(960 + 200 * std::cos(k * M_PI / 4));
        const int y = static_cast<int>(360 + 200 * std::sin(k * M_PI / 4));
        EXPECT_GT(Brightness(shot.At(x, y)), 120) << x << "," << y;
    }
    // In one view 1280 wide the same spot shows the ground right of the
    // player, not a disc.
    Shot single;
    ASSERT_TRUE(ReadShot(RunYard(dir, "single.png", "0"), &single));
    EXPECT_EQ(discAt(single, 960, 360), 0);
}

// The controls script: W and D walk player 1 up and right from (640, 360)
// for 50 steps (5 px a step, then slowing to a stop); the pad's left stick
// then walks it towards the aim while the right stick turns the aim 3.5
// degrees a step clockwise, so it walks a half circle down. The pad's first
// step makes it the input mode, and a key at step 280 takes it back: the
// player logs where it stands at each change. The arena runs in onslaught
// (a mission room without zombies would be won, and paused, at once).
TEST(ScenarioRun, TheKeysThenThePadWalkThePlayer) {
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/02-controls.txt";
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         {"--video=null", "--audio=null", "--clock=virtual", "--no-splash",
                          "--max-steps=300", "--room=rm_onslaught_facility", "--global=game_mode=1",
                          "--global=turn_speed=3.5", "--input=" + script, "-game", vttest::BoardGameFile()},
                         &out),
              0)
        << out;
    double kx = 0, ky = 0, px = 0, py = 0, aim = 0;
    const size_t keys = out.find("Player 1: input_mode 3 -> 1 at (");
    ASSERT_NE(keys, std::string::npos) << out;
    ASSERT_EQ(
        std::sscanf(out.c_str() + keys,
                    "Player 1: input_mode 3 -> 1 at (%lf, %lf), direction_aim %lf", &kx, &ky, &aim),
        3);
    const size_t pad = out.find("Player 1: input_mode 1 -> 3 at (");
    ASSERT_NE(pad, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + pad, "Player 1: input_mode 1 -> 3 at (%lf, %lf)", &px, &py),
              2);
    // 50 steps of 5 px on the diagonal (177 px each way), then the slowing.
    EXPECT_NEAR(kx, 826.4, 0.5);
    EXPECT_NEAR(ky, 178.1, 0.5);
    EXPECT_DOUBLE_EQ(aim, -3.5);
    EXPECT_GT(py - ky, 100);  // half a circle of 50 * 4.5 px: 143 px across
    EXPECT_NEAR(px, kx, 20);
}

// Where each player stood at each 30th step, from the progress lines of
// the log ("Player P: play time T s, step S, at (X, Y)").
std::map<std::pair<int, int>, std::pair<double, double>> Progress(const std::string& log) {
    std::map<std::pair<int, int>, std::pair<double, double>> at;
    for (size_t from = log.find("Player "); from != std::string::npos;
         from = log.find("Player ", from + 1)) {
        int player = 0, step = 0;
        double t = 0, x = 0, y = 0;
        if (std::sscanf(log.c_str() + from, "Player %d: play time %lf s, step %d, at (%lf, %lf)",
                        &player, &t, &step, &x, &y) == 5)
            at[{player, step}] = {x, y};
    }
    return at;
}

std::string RunShoot(TempDir& dir, const char* script, const std::vector<std::string>& more) {
    // No frames drawn: the walk is read from the log.
    std::vector<std::string> args = {
        "--video=null",
        "--clock=virtual",
        "--no-splash",
        "--audio=wav:" + dir.File("shoot.wav"),
        "--room=rm_onslaught_facility",
        "--global=game_mode=1",  // an arena: never won for want of zombies
        "--max-steps=400",
        "--input=" + std::string(vttest::SourceDir()) + "/tests/game/scenarios/" + script,
        "-game",
        vttest::BoardGameFile()};
    args.insert(args.end(), more.begin(), more.end());
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(), args, &out), 0) << out;
    EXPECT_NE(out.find("Stopped after 400 steps in room rm_onslaught_facility"), std::string::npos)
        << out;
    return out;
}

// The shooting scenario through the runner. The player starts unarmed (a
// weapon pick-up arms it), so the run shows the walk: the log's progress
// lines every 30 steps put player 1 against the blocks' face from step 120
// (x held short of 1168) and sliding down it once S is added at step 160.
// In co-op, player 2 on pad 0 walks too (its left stick, steps 30-60).
TEST(ScenarioRun, TheShootingScenarioWalksIntoTheWallAndSlides) {
    TempDir dir;
    const auto one = Progress(RunShoot(dir, "06-shoot.txt", {}));
    ASSERT_EQ(one.size(), 13u);  // steps 30 .. 390
    const auto& [x120, y120] = one.at({1, 120});
    const auto& [x150, y150] = one.at({1, 150});
    const auto& [x180, y180] = one.at({1, 180});
    EXPECT_LT(x120, 1168);
    EXPECT_EQ(x150, x120);
    EXPECT_EQ(y150, y120);
    EXPECT_NEAR(x180, x150, 4);
    EXPECT_GT(y180, y150 + 30);

    const auto two =
        Progress(RunShoot(dir, "06-shoot-coop.txt", {"--global=coop=1", "--global=gp_2=0"}));
    ASSERT_EQ(two.size(), 26u);
    EXPECT_EQ(two.at({1, 150}), one.at({1, 150}));
    const auto& [p2x30, p2y30] = two.at({2, 30});
    const auto& [p2x60, p2y60] = two.at({2, 60});
    EXPECT_GT(std::hypot(p2x60 - p2x30, p2y60 - p2y30), 100);  // 4.5 a step, 30 steps
    EXPECT_EQ(two.at({2, 120}), two.at({2, 90}));  // let go at step 60, glided to a stop
}

TEST(ScenarioRun, ANamelessRoomOrABadGlobalEndsWithStatus2) {
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(),
                         {"--video=null", "--audio=null", "--clock=virtual", "--no-splash",
                          "--max-steps=10", "--room=rm_nowhere"},
                         &out),
              2);
    EXPECT_NE(out.find("--room=rm_nowhere: the game has no such room"), std::string::npos) << out;
    EXPECT_EQ(
        RunProgram(vttest::RunnerProgram(),
                   {"--video=null", "--audio=null", "--room=rm_title", "--global=2x=1"}, &out),
        2);
    EXPECT_NE(out.find("--global=2x=1: the name must be"), std::string::npos) << out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(),
                         {"--video=null", "--audio=null", "--clock=virtual", "--no-splash",
                          "--max-steps=10", "--room=rm_title", "--global=no_such_global=1"},
                         &out),
              2);
    EXPECT_NE(out.find("uses no variable no_such_global"), std::string::npos) << out;
}

// A first start with an empty save area, by keys only: the language screen,
// Español, the intro again in Spanish (skipped by Space), Start, slot 1, the
// name "AÑ" typed on the keyboard's keys and Finish; the run ends on the main
// menu with the settings file and the named slot stored.
TEST(ScenarioRun, AFirstStartReachesTheMainMenuWithANamedSlot) {
    ScopedRunnerSaveArea saves;
    TempDir dir;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/11-first-start.txt";
    const DrawnAndPlayed runs = PlayDrawnAndPlayed(
        {"--input=" + script},
        {{25, dir.File("language.png")}, {250, dir.File("title.png")}, {505, dir.File("name.png")}},
        {"--audio=wav:" + dir.File("first.wav")}, 1500, saves);
    const std::string& out = runs.played.out;
    ASSERT_TRUE(RanAsOneGame(runs));
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped after 1500 steps in room rm_main_menu"), std::string::npos) << out;
    const std::string settings = ReadSaveText(saves.File("Valmorth_Tessrift_Temp"));
    EXPECT_NE(settings.find("Lang=\"1\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("LastSave=\"1\""), std::string::npos) << settings;
    const std::string slot = ReadSaveText(saves.File("Valmorth_Tessrift_Save_1"));
    EXPECT_NE(slot.find("Name=\"A\xC3\x91\""), std::string::npos) << slot;
    EXPECT_NE(slot.find("com.valmorth.tessrift=\"1\""), std::string::npos) << slot;
    for (const char* shot : {"language.png", "title.png", "name.png"}) {
        Shot s;
        EXPECT_TRUE(ReadShot(dir.File(shot), &s)) << shot;
    }
    // The Spanish intro (from about step 33) plays its company line and the
    // first track.
    const Wav wav = ReadWav(dir.File("first.wav"));
    ASSERT_GT(wav.rate, 0u);
    EXPECT_GT(Rms(wav, 0.6, 2.5), 0.01);
}

}  // namespace

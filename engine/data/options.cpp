/*
 * Keeps one process-wide set of game options, filled from a data chunk and read through small
 * query functions. A load picks one of two record layouts by the sign of the first word, folds the
 * option bits into the current flags, then stores the numbers and the user constants and passes
 * the window colour and a few settings on to other modules. Bits and fields a layout does not
 * carry keep what they held, so the reset functions decide what those are before a load. Values
 * are stored as they are read, so a load that fails late leaves its earlier fields in place.
 */
#include "engine/data/options.h"

#include <cstdlib>
#include <cstring>

#include "engine/data/game_header.h"
#include "engine/graphics/window_state.h"
#include "engine/graphics/draw_colour.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/timing.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"

namespace {

GameOptions g_options;

// The 64-bit one lets bits above 31 be formed; n must be 0 to 63, as a wider shift is undefined.
constexpr uint64_t Bit(int n) {
    return 1ull << n;
}
// Defaults of a reset: bits 4, 9..14, 16 and 18 on.
constexpr uint64_t kDefaultFlags = Bit(4) | (0x3Full << 9) | Bit(16) | Bit(18);
// Kept through a reset: bit 2 and bits 23..27.
constexpr uint64_t kNotReset = Bit(2) | Bit(23) | Bit(24) | Bit(25) | Bit(26) | Bit(27);

void SetBit(uint64_t* flags, int bit, bool on) {
    if (on) {
        *flags |= Bit(bit);
    } else {
        *flags &= ~Bit(bit);
    }
}

// Old layout: the option bit each switch word holds, by byte offset.
struct OldSwitch {
    uint32_t at;
    int bit;
};
// Bit 19 has no entry. Most offsets skipped between entries hold the numbers, the window colour,
// data offset G and switch H, which LoadOldLayout reads itself; 96, 100 and 120 are not read.
constexpr OldSwitch kOldSwitches[] = {
    {0, 0},   {4, 1},    {8, 2},    {12, 3},   {16, 4},   {24, 5},   {28, 6},   {36, 7},
    {52, 8},  {60, 9},   {64, 10},  {68, 11},  {72, 12},  {76, 13},  {80, 14},  {88, 15},
    {92, 16}, {108, 17}, {116, 18}, {124, 20}, {128, 21}, {132, 22}, {136, 23},
};

// Applies one option bit as read, with the rules that single some bits out.
void StoreBit(uint64_t* flags, int bit, bool on) {
    // The command line wins over the file: a game told to run in a window never gets the
    // full-screen bit from a load.
    if (bit == kOptionFullScreen) on = on && !CommandLine_Settings().inAWindow;
    // Older formats leave bit 23 as it was before the load instead of clearing it.
    if (bit == 23 && Header_FormatVersion() < 5) return;
    SetBit(flags, bit, on);
}

// Reads a count at the given offset and then that many 8-byte pairs of string references. All
// pairs are collected before any is applied, so a bad reference leaves the previous constants
// untouched.
bool ReadConstants(CDataView& v, size_t at) {
    const uint32_t count = v.ListCount(at, 8, "constant count");
    if (v.Failed()) return false;
    struct Pair {
        const char* name;
        const char* value;
    };
    std::vector<Pair> pairs;
    pairs.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The records start after the 4-byte count: with the count at 60, record 2 lies at 60 + 4
        // + 16 = 80.
        const size_t rec = at + 4 + 8 * size_t{i};
        const char* name = v.String(v.U32(rec, "constant name"), "constant name");
        const char* value = v.String(v.U32(rec + 4, "constant value"), "constant value");
        if (v.Failed()) return false;
        // A null string becomes empty text, because the passes below hand both pointers to strcmp,
        // strtol and std::string.
        pairs.push_back({name ? name : "", value ? value : ""});
    }
    // First pass: the two settings that are applied and not kept.
    for (const Pair& p : pairs) {
        if (std::strcmp(p.name, "@@SleepMargin") == 0) {
            Timing_SetSleepMargin(static_cast<int32_t>(std::strtol(p.value, nullptr, 10)));
        } else if (std::strcmp(p.name, "@@DrawColour") == 0) {
            // Base 0 lets the text choose its base: "0x10" gives 16, "010" gives 8 and "10" gives
            // 10.
            g_options.initialDrawColour = static_cast<uint32_t>(std::strtoul(p.value, nullptr, 0));
            GR_Draw_Set_Initial_Colour(g_options.initialDrawColour);
        }
    }
    // Second pass: every other constant, in file order.
    g_options.constantNames.clear();
    g_options.constantValues.clear();
    for (const Pair& p : pairs) {
        // Skipped names take no index: A, @@DrawColour, B are kept as constant 0 = A and constant
        // 1 = B.
        if (std::strcmp(p.name, "@@SleepMargin") == 0 || std::strcmp(p.name, "@@DrawColour") == 0)
            continue;
        g_options.constantNames.emplace_back(p.name);
        g_options.constantValues.emplace_back(p.value);
        // The version constants stay in the list as well. A repeated name overwrites the number,
        // so the last one counts, and a missing one leaves the earlier number.
        if (std::strcmp(p.name, "VersionMajor") == 0)
            g_options.versionMajor = static_cast<int32_t>(std::strtol(p.value, nullptr, 10));
        if (std::strcmp(p.name, "VersionMinor") == 0)
            g_options.versionMinor = static_cast<int32_t>(std::strtol(p.value, nullptr, 10));
    }
    return true;
}

// Zero means no data and is accepted unchecked; any other offset must have at least one byte in
// the image before it replaces the stored one.
bool ReadDataOffsetG(CDataView& v, uint32_t offset) {
    if (offset != 0 && !v.RecordAt(offset, 1, "data offset G")) return false;
    g_options.dataOffsetG = offset;
    return true;
}

bool LoadNewLayout(CDataView& v, size_t base) {
    // Only the marker and the version are required at first, so a record of an unknown version may
    // be shorter than 64 bytes.
    if (!v.CheckInChunk(base, 8, "layout version")) return false;
    const int32_t version = v.I32(base + 4, "layout version");
    if (version != 2) {
        // A layout this runner does not know: every option keeps its default.
        DebugConsole.Output("Options: layout version %d not read\n", version);
        return true;
    }
    if (!v.CheckInChunk(base, 64, "options record")) return false;
    const uint64_t file = v.U64(base + 8, "option flags");
    // Starting from the current flags keeps bit 19 and the bits above 27, which the loop does not
    // touch.
    uint64_t flags = g_options.flags;
    for (int bit = 0; bit <= 27; ++bit) {
        if (bit == 19) continue;  // not read
        StoreBit(&flags, bit, (file & Bit(bit)) != 0);
    }
    // Has to follow the loop, which would otherwise overwrite both bits with the file's values.
    if (Header_IsSecondGeneration()) flags |= Bit(kOptionCollisionTree) | Bit(kOptionBoxRounding);
    g_options.flags = flags;
    g_options.numberA = v.I32(base + 16, "number A");
    g_options.windowColour = v.I32(base + 20, "window colour");
    GR_Window_Set_Colour(g_options.windowColour);
    g_options.numberB = v.I32(base + 24, "number B");
    g_options.numberC = v.I32(base + 28, "number C");
    g_options.numberD = v.I32(base + 32, "number D");
    g_options.numberE = v.I32(base + 36, "number E");
    g_options.numberF = v.I32(base + 40, "number F");
    if (!ReadDataOffsetG(v, v.U32(base + 52, "data offset G"))) return false;
    g_options.switchH = v.I32(base + 56, "switch H") != 0;
    // The 64 bytes checked above end with the constant count at 60; the pairs behind it are
    // checked as they are read.
    return ReadConstants(v, base + 60);
}

bool LoadOldLayout(CDataView& v, size_t base) {
    // 144 bytes reach through the constant count at 140.
    if (!v.CheckInChunk(base, 144, "options record")) return false;
    uint64_t flags = g_options.flags;
    for (const OldSwitch& s : kOldSwitches)
        StoreBit(&flags, s.bit, v.I32(base + s.at, "option switch") != 0);
    // Bits 24 and 25 have no switch word in this layout and are turned off; bits 26 and 27 keep
    // their earlier state.
    SetBit(&flags, 24, false);
    SetBit(&flags, 25, false);
    g_options.flags = flags;
    g_options.numberA = v.I32(base + 20, "number A");
    g_options.windowColour = v.I32(base + 32, "window colour");
    GR_Window_Set_Colour(g_options.windowColour);
    g_options.numberB = v.I32(base + 40, "number B");
    g_options.numberC = v.I32(base + 44, "number C");
    g_options.numberD = v.I32(base + 48, "number D");
    g_options.numberE = v.I32(base + 56, "number E");
    g_options.numberF = v.I32(base + 84, "number F");
    if (!ReadDataOffsetG(v, v.U32(base + 104, "data offset G"))) return false;
    g_options.switchH = v.I32(base + 112, "switch H") != 0;
    return ReadConstants(v, base + 140);
}

}  // namespace

const GameOptions& Options_Get() {
    return g_options;
}

// Numbers outside 0 to 63 read as off, which also keeps them away from the shift.
bool Options_Bit(int bit) {
    return bit >= 0 && bit < 64 && (g_options.flags & Bit(bit)) != 0;
}

void Options_SetBit(int bit, bool on) {
    if (bit >= 0 && bit < 64) SetBit(&g_options.flags, bit, on);
}

bool Options_AudioEngine() {
    return Options_Bit(kOptionAudioEngine);
}

bool Options_TreeFindsPairs() {
    // Feature-mask bit of the header: collision pairs are kept in tree mode too.
    constexpr uint64_t kFeaturePairsInTreeMode = uint64_t{1} << 57;
    return Options_CollisionTree() && (Header_FeatureMask() & kFeaturePairsInTreeMode) == 0;
}

bool Options_CollisionTree() {
    return Options_Bit(kOptionCollisionTree);
}

bool Options_AbortOnError() {
    return Options_Bit(kOptionAbortOnError);
}

void Options_Reset() {
    // The kept bits and the default bits do not overlap, so a kept bit that was off stays off
    // after the two are combined.
    const uint64_t kept = g_options.flags & kNotReset;
    const uint32_t g = g_options.dataOffsetG;
    g_options = GameOptions{};
    g_options.flags = kDefaultFlags | kept;
    g_options.dataOffsetG = g;
    Error_SetDialogsOn(true);
}

// Unlike Options_Reset, this leaves the error dialog setting alone.
void Options_ResetAll() {
    g_options = GameOptions{};
    g_options.flags = kDefaultFlags;
}

bool Options_Load(CDataView& v) {
    const size_t base = v.ChunkBegin();
    if (!v.CheckInChunk(base, 4, "options marker")) return false;
    // In the old layout this word is the switch for option bit 0, so a negative value is free to
    // mark the new layout.
    if (v.I32(base, "options marker") < 0) return LoadNewLayout(v, base);
    return LoadOldLayout(v, base);
}

int32_t Options_ConstantCount() {
    return static_cast<int32_t>(g_options.constantNames.size());
}

// Names and values are appended together, so one index serves both lists. The pointer lasts until
// the constants are next loaded or reset; an index out of range gives null.
const char* Options_ConstantName(int32_t i) {
    if (i < 0 || i >= Options_ConstantCount()) return nullptr;
    return g_options.constantNames[static_cast<size_t>(i)].c_str();
}

const char* Options_ConstantValue(int32_t i) {
    if (i < 0 || i >= Options_ConstantCount()) return nullptr;
    return g_options.constantValues[static_cast<size_t>(i)].c_str();
}

bool AddUserConstants() {
    for (int32_t i = 0; i < Options_ConstantCount(); ++i) {
        if (!AddUserConstant(Options_ConstantName(i))) return false;
    }
    return true;
}

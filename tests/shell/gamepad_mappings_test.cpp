// The gamepad mapping database: lines, values and whole texts parsed with
// their log lines, malformed input refused piece by piece without reading
// past it, the newest entry found first, the listing and its round trip, the
// file size cap, and the start-up sources in their order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/shell/gamepad_mappings.h"
#include "tests/common/console_capture.h"
#include "tests/common/file_areas.h"

namespace {

class GamepadMappingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Console_SetSilent(true);
        GamepadMappings_Clear();
    }
    void TearDown() override {
        GamepadMappings_Clear();
        Console_SetSilent(false);
    }
    // Parses a whole text; what was logged.
    static std::string Parse(const std::string& text, int32_t* made = nullptr) {
        return CapturedLog([&] {
            const int32_t n = SGamepadMapping::CreateFromFileAsString(
                text.data(), static_cast<int64_t>(text.size()));
            if (made) *made = n;
        });
    }
};

// Each line alone: what the listing shows of it, and what was logged.
TEST_F(GamepadMappingsTest, LinesAreParsedFieldByField) {
    struct Case {
        const char* line;
        const char* listed;  // "" when no entry is made
        const char* logged;
    } cases[] = {
        {"03ab,Pad", "", "Unable to parse mapping string - 03ab,Pad\n"},
        {"03ab,Pad,", "03ab,Pad,platform:Windows,\n", ""},
        {"03ab,Pad,a:b0,oops,b:b1", "03ab,Pad,platform:Windows,a:b0,\n", ""},
        {"03ab,Pad,A:b2,platform:MAC OS X", "03ab,Pad,platform:Mac OS X,a:b2,\n", ""},
        {"03ab,Pad,platform:Plan 9,a:a3~", "03ab,Pad,platform:Windows,a:a3,\n", ""},
        {"03ab,Pad,a:b1,a:b4,guide:,nokey:b1", "03ab,Pad,platform:Windows,a:b4,\n", ""},
        {"03ab,Pad,dpup:+a1,a:B1,x:b3", "03ab,Pad,platform:Windows,x:b3,\n",
         "Unable to parse gamepad mapping value - +a1\n"
         "Unable to parse gamepad mapping value - B1\n"},
        {"03ab,Pad,righty:a4,dpup:h0.1,platform:linux,leftx:a-2",
         "03ab,Pad,platform:linux,dpup:h0.1,leftx:a-2,righty:a4,\n", ""},
        // Hat values shorter than their form, or malformed, are refused
        // without reading on into the next field.
        {"03ab,Pad,dpup:h,dpdown:h0,dpleft:h0.,dpright:h0.8",
         "03ab,Pad,platform:Windows,"
         "dpright:h0.8,\n",
         "Unable to parse gamepad mapping value - h\n"
         "Unable to parse gamepad mapping value - h0\n"
         "Unable to parse gamepad mapping value - h0.\n"},
        {"03ab,Pad,dpup:h.4,dpdown:hx.4,dpleft:h12.4", "03ab,Pad,platform:Windows,\n",
         "Unable to parse gamepad mapping value - h.4\n"
         "Unable to parse gamepad mapping value - hx.4\n"
         "Unable to parse gamepad mapping value - h12.4\n"},
        // Numbers beyond 32 bits are refused, not wrapped.
        {"03ab,Pad,a:b99999999999,dpup:h0.4294967296,b:b2147483647",
         "03ab,Pad,platform:Windows,b:b2147483647,\n",
         "Unable to parse gamepad mapping value - b99999999999\n"
         "Unable to parse gamepad mapping value - h0.4294967296\n"},
        {"03ab, Spaced Name ,a:b0", "03ab, Spaced Name ,platform:Windows,a:b0,\n", ""},
    };
    for (const Case& c : cases) {
        GamepadMappings_Clear();
        const std::string logged = CapturedLog(
            [&] { SGamepadMapping::CreateFromString(c.line, std::string(c.line).size()); });
        EXPECT_EQ(GamepadMappings_Text(), c.listed) << c.line;
        EXPECT_EQ(logged, c.logged) << c.line;
    }
}

TEST_F(GamepadMappingsTest, ALineIsNeverReadPastItsLength) {
    // The bytes after the given length belong to another line.
    const char text[] = "03ab,Pad,dpup:h0.4,b:b1";
    SGamepadMapping::CreateFromString(text, 17);  // up to "h0", before ".4"
    EXPECT_EQ(GamepadMappings_Text(), "03ab,Pad,platform:Windows,\n");
    GamepadMappings_Clear();
    SGamepadMapping::CreateFromString(text, 6);  // "03ab,P": one comma
    EXPECT_EQ(GamepadMappings.count, 0);
}

TEST_F(GamepadMappingsTest, TextsSplitAtRunsOfLineBreaksAndSkipComments) {
    int32_t made = 0;
    const std::string logged =
        Parse("\n# comment,with,commas\r\n\r\n\n01,One,a:b1\r\r02,Two\n03,Three,b:b2", &made);
    // The leading break hands one empty line to the parser; the last line
    // needs no break.
    EXPECT_EQ(logged,
              "Unable to parse mapping string - \n"
              "Unable to parse mapping string - 02,Two\n");
    EXPECT_EQ(made, 2);
    EXPECT_EQ(GamepadMappings_Text(),
              "03,Three,platform:Windows,b:b2,\n01,One,platform:Windows,a:b1,\n");
    EXPECT_EQ(Parse("", &made), "");
    EXPECT_EQ(made, 0);
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString(nullptr, 10), 0);
    EXPECT_EQ(SGamepadMapping::CreateFromFileAsString("01,One,", -1), 0);
}

TEST_F(GamepadMappingsTest, OverLongLinesAreRefusedAndLoggedCut) {
    const std::string longLine = "05,Long," + std::string(kMappingLineLimit, 'x');
    int32_t made = 0;
    const std::string logged = Parse("01,One,a:b1\n" + longLine + "\n02,Two,a:b2\n", &made);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(logged,
              "Unable to parse mapping string - " + longLine.substr(0, kMappingLineLimit) + "\n");
}

TEST_F(GamepadMappingsTest, TheNewestEntryIsFoundOnlyForThisPlatform) {
    const uint8_t guid[16] = {0x03, 0x00, 0x00, 0x00, 0x5e, 0x04, 0x00, 0x00,
                              0xe0, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xab};
    const std::string hex = "030000005e040000e0020000000000ab";
    Parse(hex + ",Old,a:b0,platform:Mac OS X\n" + hex + ",Linux,a:b5,platform:Linux\n");
    EXPECT_EQ(SGamepadMapping::FindFromGUID(guid)->name, "Old");
    // Upper-case digits match too; the newer entry wins.
    Parse("030000005E040000E0020000000000AB,New,a:b1,platform:mac os x\n");
    EXPECT_EQ(SGamepadMapping::FindFromGUID(guid)->name, "New");
    // Without a platform field an entry is never found.
    const uint8_t other[16] = {1};
    Parse("01000000000000000000000000000000,NoPlatform,a:b1\n");
    EXPECT_EQ(SGamepadMapping::FindFromGUID(other), nullptr);
    EXPECT_EQ(GamepadMappings.count, 4);
}

TEST_F(GamepadMappingsTest, TheListingReadsBackWithTheSameBindings) {
    Parse("01,One,dpleft:h0.8,righty:a4,x:b2,platform:Mac OS X\n02,Two,a:b9\n");
    const std::string first = GamepadMappings_Text();
    EXPECT_EQ(first,
              "02,Two,platform:Windows,a:b9,\n"
              "01,One,platform:Mac OS X,x:b2,dpleft:h0.8,righty:a4,\n");
    GamepadMappings_Clear();
    Parse(first);
    // Read back, the entries come in reverse order of precedence.
    EXPECT_EQ(GamepadMappings_Text(),
              "01,One,platform:Mac OS X,x:b2,dpleft:h0.8,righty:a4,\n"
              "02,Two,platform:Windows,a:b9,\n");
}

TEST_F(GamepadMappingsTest, FilesAreReadFromTheSaveAreaFirstAndCapped) {
    ScopedFileAreas areas;
    areas.bundle.Write("pads.txt", "01,Bundle,a:b1\n");
    EXPECT_EQ(SGamepadMapping::CreateFromFile("pads.txt"), 1);
    areas.save.Write("pads.txt", "02,Save,a:b1\n03,Save2,a:b1\n");
    EXPECT_EQ(SGamepadMapping::CreateFromFile("pads.txt"), 2);
    EXPECT_EQ(SGamepadMapping::CreateFromFile("absent.txt"), 0);
    EXPECT_EQ(SGamepadMapping::CreateFromFile("../outside.txt"), 0);
    areas.save.Write("huge.txt", std::string(static_cast<size_t>(kMappingFileLimit) + 1, '\n'));
    std::string logged;
    int32_t made = -1;
    logged = CapturedLog([&] { made = SGamepadMapping::CreateFromFile("huge.txt"); });
    EXPECT_EQ(made, 0);
    EXPECT_NE(logged.find("is larger than"), std::string::npos) << logged;
}

TEST_F(GamepadMappingsTest, StartUpReadsTheBuiltinTextThenTheFileThenTheVariable) {
    ScopedFileAreas areas;
    areas.save.Write("gamecontrollerdb.txt", "0a,From File,a:b1\n");
    setenv("SDL_GAMECONTROLLERCONFIG", "0b,From Variable,a:b2", 1);
    const std::string logged = CapturedLog(GamepadMappings_Fill);
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    const std::string text = GamepadMappings_Text();
    EXPECT_EQ(text.rfind("0b,From Variable,", 0), 0u) << text;
    EXPECT_NE(text.find("\n0a,From File,"), std::string::npos);
    // The built-in text is SDL 2.26's Linux database: 307 controllers of 227
    // names. It was written without the half-axis values ("+a1", "-a0") the
    // parser refuses, so a start logs none; its hint fields name no control
    // and are skipped quietly.
    size_t refused = 0;
    for (size_t at = 0;
         (at = logged.find("Unable to parse gamepad mapping value - ", at)) != std::string::npos;
         ++at)
        ++refused;
    EXPECT_EQ(refused, 0u) << logged;
    EXPECT_EQ(logged.find("Unable to parse mapping string"), std::string::npos);
    size_t linux = 0;
    std::set<std::string> names;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t comma = line.find(',');
        const size_t second = line.find(',', comma + 1);
        const std::string platform = ",platform:linux,";
        if (second == std::string::npos || line.compare(second, platform.size(), platform) != 0)
            continue;
        ++linux;
        names.insert(line.substr(comma + 1, second - comma - 1));
    }
    EXPECT_EQ(linux, 307u);
    EXPECT_EQ(names.size(), 227u);
    // The built-in text's first mapping line is the oldest entry.
    EXPECT_NE(text.find("03000000c82d00000090000011010000,8BitDo FC30 Pro,platform:linux,"
                        "a:b0,b:b1,x:b3,y:b4,leftshoulder:b6,rightshoulder:b7,lefttrigger:a4,"
                        "righttrigger:a5,start:b11,leftstick:b13,rightstick:b14,dpup:h0.1,"
                        "dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1,rightx:a2,"
                        "righty:a3,back:b10,\n"),
              std::string::npos);
    EXPECT_EQ(std::string(GamepadMappings_BuiltinText()).rfind("# Linux\n03000000c82d", 0), 0u);
    // A variable that makes no entry says nothing.
    GamepadMappings_Clear();
    setenv("SDL_GAMECONTROLLERCONFIG", "no commas", 1);
    const std::string quiet = CapturedLog(GamepadMappings_Fill);
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    EXPECT_EQ(quiet.find("no commas"), std::string::npos);
}

}  // namespace

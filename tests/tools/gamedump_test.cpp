// gamedump on writer-made files: readable records, and the loader's message
// with a non-zero status for a damaged file.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/temp_dir.h"
#include "tests/common/vm_assembler.h"
#include "tests/tools/tool_run.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

// Runs gamedump on a file; its exit status, with standard output and standard
// error in *out (standard output goes to stdoutFile instead when one is named).
int RunGamedump(const std::string& file, std::string* out, const std::string& stdoutFile = "") {
    if (stdoutFile.empty()) return RunTool("gamedump", {file}, out);
    return RunProgram("/bin/sh",
                      {"-c", "exec \"$0\" \"$1\" >\"$2\"", ToolPath("gamedump"), file, stdoutFile},
                      out);
}

vtwriter::DataFile Game() {
    vtwriter::DataFile f;
    f.header.displayName = "Tessrift";
    const int spr = f.AddSolidSprite("spr_zombie", 8, 8, 0, 200, 0);
    const int parent = f.AddObject("obj_enemy");
    const int zombie = f.AddObject("obj_zombie", parent, spr);
    f.AddEvent(zombie, 3, 0);
    f.AddScript("scr_move");
    const int room = f.AddRoom("rm_facility", 1024, 768);
    f.Place(room, zombie, 32, 48, true);
    f.paths.push_back(vtwriter::PathDesc{"pth_patrol", 0, false, 12, {{0, 0, 100}, {10, 0, 100}}});
    f.AddTimeline("tl_wave", {10, 20});
    f.options.constants = {{"c_speed", "4"}};
    return f;
}

}  // namespace

TEST(Gamedump, PrintsTheRecordsOfAWriterMadeFile) {
    TempDir dir;
    const std::string file = dir.File("game.ios");
    ASSERT_TRUE(Game().WriteTo(file));
    std::string out;
    ASSERT_EQ(RunGamedump(file, &out), 0) << out;
    for (const char* expected : {
             "  GEN8  length 1",
             "display \"Tessrift\"",
             "room order (1): 0",
             "constant c_speed = 4",
             "object 1 obj_zombie: sprite 0 visible 1 solid 0 depth 0 persistent 0 parent 0 mask "
             "-1",
             "  event 3/0 -> code 0",
             "script 0 scr_move -> code 1",
             "sprite 0 spr_zombie: 8x8",
             "room 0 rm_facility: 1024x768",
             "  instance 100001: object 1 at (32, 48) creation code 2",
             "path 0 pth_patrol: kind 0 closed 0 precision 12 (loads as 8), 2 points",
             "timeline 0 tl_wave: 2 moments 10 20",
             "code 2 vtl_RoomCC_rm_facility_1_Create",
         })
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
}

// Code entries with bytecode list their instructions, in both entry layouts
// (the older one carries the older opcode numbering in the file).
TEST(Gamedump, DisassemblesBytecodeEntries) {
    std::string error;
    const auto code = VM_Assemble("push.d 2.5\npush.i 3\ncompare.i.d lt\nbranchfalse @end\n"
                                  "push.v v:-1:100001\npop.v.v v:-5:100002\nend: exit.i",
                                  &error);
    ASSERT_TRUE(code) << error;
    const std::vector<uint8_t> bytes(code->m_pCode, code->m_pCode + code->m_length);
    const char* const expected =
        "    L0: push.d 2.5\n"
        "    L12: push.i 3\n"
        "    L20: compare.i.d lt\n"
        "    L24: branchfalse @L44\n"
        "    L28: push.v v:-1:100001\n"
        "    L36: pop.v.v v:-5:100002\n"
        "    L44: exit.i\n";
    for (const bool older : {false, true}) {
        vtwriter::DataFile f = Game();
        f.codes[0].bytecode = bytes;
        if (older) {
            f.header.formatVersion = 14;
            // Older numbering: "lt" is a comparison opcode of its own (17),
            // Pop sits four below, the branches and exits one above.
            auto put = [&f](size_t at, uint32_t word) {
                for (int k = 0; k < 4; ++k) f.codes[0].bytecode[at + k] = static_cast<uint8_t>(word >> (8 * k));
            };
            put(20, 0x11020000);  // compare.i.d lt
            put(24, 0x19000005);  // branchfalse +5 words
            put(36, 0x41550000 | 0xfffb);  // pop.v.v, target -5
            put(44, 0x1e020000);  // exit.i
        }
        TempDir dir;
        const std::string file = dir.File("game.ios");
        ASSERT_TRUE(f.WriteTo(file));
        std::string out;
        ASSERT_EQ(RunGamedump(file, &out), 0) << out;
        EXPECT_NE(out.find(expected), std::string::npos) << (older ? "older\n" : "newer\n") << out;
    }
}

TEST(Gamedump, DamagedFileGivesTheLoaderMessageAndStatus1) {
    TempDir dir;
    auto bytes = Game().Build();
    vtwriter::SetContainerLength(bytes, 3);
    const std::string file = dir.File("bad.ios");
    dir.Write("bad.ios", std::string(bytes.begin(), bytes.end()));
    std::string out;
    EXPECT_EQ(RunGamedump(file, &out), 1);
    EXPECT_NE(out.find("container length 3 does not match"), std::string::npos) << out;
}

TEST(Gamedump, RecordOutsideTheFileIsReportedNotFollowed) {
    TempDir dir;
    auto bytes = Game().Build();
    // An object's name offset past the end: the loader does not read objects
    // yet, the dump's own checks catch it.
    vtwriter::SetOffsetOutOfRange(bytes, vtwriter::ListRecord(bytes, "OBJT", 1));
    dir.Write("bad.ios", std::string(bytes.begin(), bytes.end()));
    std::string out;
    EXPECT_EQ(RunGamedump(dir.File("bad.ios"), &out), 1);
    EXPECT_NE(out.find("chunk OBJT, object name"), std::string::npos) << out;
}

TEST(Gamedump, InputThatIsNoRegularFileIsRefusedByName) {
    TempDir dir;
    std::string out;
    EXPECT_EQ(RunGamedump(dir.Path(), &out), 1);
    EXPECT_NE(out.find("gamedump: " + dir.Path() + " is not a regular file"), std::string::npos)
        << out;
    EXPECT_EQ(RunGamedump("/dev/zero", &out), 1);
    EXPECT_NE(out.find("gamedump: /dev/zero is not a regular file"), std::string::npos) << out;
}

TEST(Gamedump, DumpThatCannotBeWrittenFails) {
    TempDir dir;
    const std::string file = dir.File("game.ios");
    ASSERT_TRUE(Game().WriteTo(file));
    std::string out;
    EXPECT_EQ(RunGamedump(file, &out, "/dev/full"), 1);
    EXPECT_NE(out.find("gamedump: writing the dump failed: No space left on device"),
              std::string::npos)
        << out;
}

// The File family through the registry: text and binary files, the legacy
// file, the file system, file names, INI documents, JSON and CSV.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/builtins/file/file_builtins.h"
#include "engine/runtime/console.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"
#include "tests/common/builtin_call.h"
#include "tests/common/console_capture.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"

namespace {

// Calls the file builtins by their registered names and compares each result as text, so handles,
// flags and numbers mostly appear as strings. The fixture fills the function registry before a
// test and closes streams, documents and data structures after it. Files are seeded and inspected
// directly through the save and bundle areas, while the builtins work on the same areas by
// relative name. Handles, the open INI document, the running file search and the last error are
// shared state, so the order of calls inside a test matters, and an error has to be checked before
// the next check clears it.
std::string Call(const char* name, std::vector<RValue> args = {}) {
    return ResultText(CallBuiltin(name, std::move(args)));
}

// Each test starts with a freshly filled registry and no handles left from the one before, which
// is why tests can expect the first handle to be 1.
class FileBuiltins : public RecordErrorsTest {
protected:
    // The base class goes first, so error recording is in place before anything is registered. The
    // registry is emptied before it is filled, so entries left by another suite do not mix with
    // these.
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        RegisterFileFunctions();
    }
    // Closing text streams stores what is still unwritten, so it has to happen while the areas
    // exist. They do: a fixture's members are destroyed after TearDown returns. The base class is
    // torn down last, the reverse of SetUp.
    void TearDown() override {
        FileBin_CloseAll();
        FileText_CloseAll();
        FileFamily_Free();
        DS_FreeAll();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    // True once since the last call when a report holding the text was raised.
    static bool Reported(const char* text) {
        // The text pointer is tested before it is used, so a raised error without text counts as
        // no match instead of a null dereference.
        const bool raised = Error_Occurred() && Error_LastText() &&
                            std::string(Error_LastText()->Text()).find(text) != std::string::npos;
        // The reset is unconditional: a report with a different text is dropped too. Two checks in
        // a row for the same text therefore need two separate reports.
        Error_Reset();
        return raised;
    }

    // Built before SetUp and destroyed after TearDown, so every builtin call in a test finds both
    // areas in place.
    ScopedFileAreas areas;
};

TEST_F(FileBuiltins, TextFilesReadLinesWordsAndNumbers) {
    // The last line has no line break, so the end of the file is met by reading a string rather
    // than a break.
    areas.save.Write("t.txt", "a b\r\nc");
    const std::string h = Call("file_text_open_read", {S("t.txt")});
    EXPECT_EQ(h, "1");
    // The handle goes in as text here and as a number below; both forms reach the same stream.
    // Reading a string stops in front of the line break, which leaves eoln true and the break for
    // readln.
    EXPECT_EQ(Call("file_text_read_string", {S(h.c_str())}), "a b");
    EXPECT_EQ(Call("file_text_eoln", {N(1)}), "1");
    EXPECT_EQ(Call("file_text_readln", {N(1)}), "\r\n");
    EXPECT_EQ(Call("file_text_read_string", {N(1)}), "c");
    EXPECT_EQ(Call("file_text_eof", {N(1)}), "1");
    // At the end of the file readln answers the single byte FF, which cannot be confused with an
    // empty line.
    EXPECT_EQ(Call("file_text_readln", {N(1)}), "\xFF");
    Call("file_text_close", {N(1)});

    const std::string n = Call("file_text_open_from_string", {S("  12.5e1 word")});
    // Leading blanks are skipped and the exponent is taken: 12.5e1 is 125. Reading stops right
    // after the number, so the blank in front of "word" is still there for the next read.
    EXPECT_EQ(Call("file_text_read_real", {S(n.c_str())}), "125");
    EXPECT_EQ(Call("file_text_read_string", {S(n.c_str())}), " word");

    // The mark is skipped; a bundle-only file is read too.
    areas.bundle.Write("bom.txt", "\xEF\xBB\xBFx\n");
    const std::string b = Call("file_text_open_read", {S("bom.txt")});
    EXPECT_EQ(Call("file_text_readln", {S(b.c_str())}), "x\n");
    EXPECT_EQ(Call("file_text_eof", {S(b.c_str())}), "1");

    // A missing file is written to the log and answered with -1. The inner expectation runs while
    // the log is being captured, so one call checks both.
    EXPECT_EQ(CapturedLog([] { EXPECT_EQ(Call("file_text_open_read", {S("nowhere.txt")}), "-1"); }),
              "ERROR!!! :: Failed to open file: nowhere.txt\n");
    // 31 is the highest valid handle and is not open here, so this meets the check for an open
    // stream rather than the range check.
    Call("file_text_read_string", {N(31)});
    EXPECT_TRUE(Reported("File is not opened for reading."));
}

// Compiled code reads a line measured against a bound before it is copied:
// a longer one is passed over, the lines after it read as ever.
TEST_F(FileBuiltins, ALineReadAgainstABoundIsMeasuredBeforeItIsCopied) {
    // Measured with their breaks the lines are 6, 5001, 6 and 4 bytes long; the last has no break.
    areas.save.Write("l.txt", "short\n" + std::string(5000, 'x') + "\nafter\nlast");
    const int32_t h = std::stoi(Call("file_text_open_read", {S("l.txt")}));
    // Starts with old content so that a refused read is seen to clear the string, not merely leave
    // it alone.
    std::string line = "stale";
    EXPECT_TRUE(FileText_ReadLineAtMost(h, 100, &line));
    EXPECT_EQ(line, "short\n");
    // 5001 bytes exceed the bound of 100: the answer is false and the string is emptied, but the
    // position still moves behind the line, so the next read finds "after".
    EXPECT_FALSE(FileText_ReadLineAtMost(h, 100, &line));
    EXPECT_EQ(line, "");
    // The bound is inclusive and counts the line break: "after\n" is exactly 6 bytes and still
    // fits.
    EXPECT_TRUE(FileText_ReadLineAtMost(h, 6, &line));
    EXPECT_EQ(line, "after\n");
    EXPECT_TRUE(FileText_ReadLineAtMost(h, 100, &line));
    EXPECT_EQ(line, "last");
    // The end of the file is not a refusal. The call answers true with the same FF byte that
    // readln gives, so false stands for a line that is too long.
    EXPECT_TRUE(FileText_ReadLineAtMost(h, 100, &line));
    EXPECT_EQ(line, "\xFF");
    Call("file_text_close", {N(h)});
    EXPECT_TRUE(FileText_ReadLineAtMost(h, 100, &line));  // no longer open: nothing
    EXPECT_EQ(line, "");
}

TEST_F(FileBuiltins, TextFilesWriteCrLfIntoTheSaveAreaWhenClosed) {
    // The folder "out" does not exist yet; storing the file creates it.
    const std::string h = Call("file_text_open_write", {S("out/w.txt")});
    // A bare line feed inside a string is stored as CR LF, the same break that writeln adds. A
    // real is followed by one blank, hence "2.5 " in the stored text.
    Call("file_text_write_string", {S(h.c_str()), S("a\nb")});
    Call("file_text_writeln", {S(h.c_str())});
    Call("file_text_write_real", {S(h.c_str()), N(2.5)});
    // Written text stays in memory until the stream is closed, so nothing is on disk yet.
    EXPECT_EQ(areas.save.Read("out/w.txt"), "<missing>");
    Call("file_text_close", {S(h.c_str())});
    EXPECT_EQ(areas.save.Read("out/w.txt"), "a\r\nb\r\n2.5 ");

    // Appending to a bundle-only file copies it into the save area first.
    areas.bundle.Write("log.txt", "old");
    const std::string a = Call("file_text_open_append", {S("log.txt")});
    Call("file_text_write_string", {S(a.c_str()), S("+new")});
    Call("file_text_close", {S(a.c_str())});
    EXPECT_EQ(areas.save.Read("log.txt"), "old+new");

    // Open write streams are stored at shutdown.
    const std::string open = Call("file_text_open_write", {S("late.txt")});
    Call("file_text_write_string", {S(open.c_str()), S("kept")});
    // Called here rather than left to TearDown so that the stored file can still be read by the
    // test.
    FileText_CloseAll();
    EXPECT_EQ(areas.save.Read("late.txt"), "kept");

    // A name that climbs out of the save area gets no stream. Handle 1 was released by the closes
    // above, so the write that follows meets a closed handle.
    EXPECT_EQ(Call("file_text_open_write", {S("../outside.txt")}), "-1");
    Call("file_text_write_string", {N(1), S("x")});
    EXPECT_TRUE(Reported("File not opened for writing."));
}

TEST_F(FileBuiltins, HandlesRunOutAtThirtyOne) {
    // A call that fails on its argument does not keep a handle: the loop below still begins at 1.
    EXPECT_EQ(CapturedLog([] { EXPECT_EQ(Call("file_text_open_from_string", {N(5)}), "-1"); }),
              "ERROR!!! :: wrong type for filename\n");
    // Fills all 31 text handles in ascending order. ASSERT stops at the first surprise, since the
    // checks after the loop need every handle to be taken.
    for (int i = 1; i <= 31; ++i)
        ASSERT_EQ(Call("file_text_open_from_string", {S("x")}), std::to_string(i));
    EXPECT_EQ(Call("file_text_open_from_string", {S("x")}), "-1");
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded)."));
    // The handle comes first: a wrong argument then meets the same report.
    const std::string full =
        CapturedLog([] { EXPECT_EQ(Call("file_text_open_from_string", {N(5)}), "-1"); });
    // With no handle free the call ends before it looks at the argument, so the type message must
    // be absent from the log.
    EXPECT_EQ(full.find("wrong type for filename"), std::string::npos) << full;
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded)."));
    // Handle 7 is now the one free slot among 31, so the next open has to answer 7.
    Call("file_text_close", {N(7)});
    EXPECT_EQ(Call("file_text_open_from_string", {S("x")}), "7");
    // All text handles are still taken at this point, so reaching 31 again shows that binary files
    // are counted separately.
    for (int i = 1; i <= 31; ++i)
        ASSERT_EQ(Call("file_bin_open", {S("b.bin"), N(1)}), std::to_string(i));
    EXPECT_EQ(Call("file_bin_open", {S("b.bin"), N(1)}), "-1");
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded)."));
}

TEST_F(FileBuiltins, BinaryFilesByTheByte) {
    // The second argument is the mode: 1 writes, 0 reads and 2, further down, does both.
    const std::string w = Call("file_bin_open", {S("b.bin"), N(1)});
    // Only the low byte of a value is stored: 259 is 256 + 3 and ends up as 3.
    for (int v : {1, 2, 259}) Call("file_bin_write_byte", {S(w.c_str()), N(v)});
    EXPECT_EQ(Call("file_bin_size", {S(w.c_str())}), "3");
    EXPECT_EQ(Call("file_bin_position", {S(w.c_str())}), "3");
    Call("file_bin_close", {S(w.c_str())});
    EXPECT_EQ(areas.save.Read("b.bin"), std::string("\x01\x02\x03", 3));

    const std::string r = Call("file_bin_open", {S("b.bin"), N(0)});
    // Asking the size leaves the position where it was.
    Call("file_bin_seek", {S(r.c_str()), N(1)});
    EXPECT_EQ(Call("file_bin_size", {S(r.c_str())}), "3");
    EXPECT_EQ(Call("file_bin_position", {S(r.c_str())}), "1");
    EXPECT_EQ(Call("file_bin_read_byte", {S(r.c_str())}), "2");
    Call("file_bin_seek", {S(r.c_str()), N(2)});
    // The ignored write does not move the position either: it stays at 2, and the next read still
    // gives the third byte, 3.
    Call("file_bin_write_byte", {S(r.c_str()), N(9)});  // read-only: ignored
    EXPECT_EQ(Call("file_bin_read_byte", {S(r.c_str())}), "3");
    // Reading at the end answers 0, which is also a valid byte, so the report is what tells the
    // two apart.
    EXPECT_EQ(Call("file_bin_read_byte", {S(r.c_str())}), "0");
    EXPECT_TRUE(Reported("Error reading byte."));
    Call("file_bin_close", {S(r.c_str())});
    EXPECT_EQ(areas.save.Read("b.bin"), std::string("\x01\x02\x03", 3));

    const std::string rw = Call("file_bin_open", {S("b.bin"), N(2)});
    Call("file_bin_seek", {S(rw.c_str()), N(1)});
    Call("file_bin_write_byte", {S(rw.c_str()), N(7)});
    // Rewriting empties the file and puts the position back to 0. The position was 2 after the 7
    // was written; had it stayed there, the 5 would be stored behind a gap of zeros.
    Call("file_bin_rewrite", {S(rw.c_str())});
    Call("file_bin_write_byte", {S(rw.c_str()), N(5)});
    Call("file_bin_close", {S(rw.c_str())});
    EXPECT_EQ(areas.save.Read("b.bin"), "\x05");

    // Handle 4 is in range but was never opened in this test, and each operation has its own
    // report for that.
    Call("file_bin_close", {N(4)});
    EXPECT_TRUE(Reported("Trying to close unopened file."));
    Call("file_bin_rewrite", {N(4)});
    EXPECT_TRUE(Reported("Trying to rewrite unopened file."));
    // 0 and 32 lie directly outside the valid handles 1 to 31 and are reported like a handle that
    // is not open.
    for (double outside : {0.0, 32.0}) {
        Call("file_text_close", {N(outside)});
        EXPECT_TRUE(Reported("Trying to close text file that has not been opened.")) << outside;
    }
    Call("file_bin_size", {N(40)});
    EXPECT_TRUE(Reported("File is not opened."));
    // Opening a missing file for reading goes to the log, not to the recorded errors, so it is
    // captured instead of asked for with Reported.
    EXPECT_EQ(CapturedLog([] {
                  Call("file_bin_open", {S("none.bin"), N(0)});
              }),
              "Error opening binary file none.bin\n");
}

// A seek past the end leaves a gap of zeros once a byte is written, in
// memory and on disk; one far out (two thousand million) is refused, so the
// byte lands where the position was and the file stays small.
TEST_F(FileBuiltins, ASeekFarPastTheEndIsRefused) {
    const std::string w = Call("file_bin_open", {S("gap.bin"), N(1)});
    Call("file_bin_write_byte", {S(w.c_str()), N(1)});
    // The size is 1, so seeking to 4 skips bytes 1 to 3. The write lands at 4 and makes the size
    // 5, the end named in the message below.
    Call("file_bin_seek", {S(w.c_str()), N(4)});
    Call("file_bin_write_byte", {S(w.c_str()), N(2)});
    const std::string log = CapturedLog([&] {
        // The limit is counted from the end of the file, not from the position: 2000000000 is far
        // more than 67108864 bytes past 5.
        Call("file_bin_seek", {S(w.c_str()), N(2000000000)});
    });
    EXPECT_NE(log.find("more than 67108864 bytes past its end (5); refused"), std::string::npos)
        << log;
    EXPECT_EQ(Call("file_bin_position", {S(w.c_str())}), "5");
    Call("file_bin_write_byte", {S(w.c_str()), N(3)});
    EXPECT_EQ(Call("file_bin_size", {S(w.c_str())}), "6");
    Call("file_bin_close", {S(w.c_str())});
    // The length is given because the text holds zero bytes; built from the pointer alone, the
    // string would end after the first byte.
    EXPECT_EQ(areas.save.Read("gap.bin"), std::string("\x01\0\0\0\x02\x03", 6));
}

TEST_F(FileBuiltins, TheLegacyFileStaysInsideTheAreas) {
    // These functions take no handle: they work on one current file, so each call depends on the
    // open before it.
    Call("file_open_write", {S("legacy.txt")});
    Call("file_write_string", {S("first")});
    Call("file_writeln");
    Call("file_write_real", {N(3.25)});
    Call("file_close");
    // The break is a bare line feed here, unlike the CR LF of the handle-based text files. The
    // real is padded to ten characters with four decimals: four blanks and "3.2500".
    EXPECT_EQ(areas.save.Read("legacy.txt"), "first\n    3.2500");
    Call("file_open_read", {S("legacy.txt")});
    EXPECT_EQ(Call("file_read_string"), "first");
    // No readln is needed in between: reading a real passes over the line break and the padding in
    // front of the number.
    EXPECT_EQ(Call("file_read_real"), "3.25");
    EXPECT_EQ(Call("file_eof"), "1");
    EXPECT_EQ(Call("file_readln"), "\xFF");
    // An absolute path outside the areas is not opened, which shows when the next write finds no
    // file.
    Call("file_open_write", {S("/tmp/vt-legacy-escape.txt")});
    Call("file_write_string", {S("x")});
    EXPECT_TRUE(Reported("File not opened for writing."));
    // Looks at the real file system, since the areas could not show a file created outside them.
    EXPECT_FALSE(std::ifstream("/tmp/vt-legacy-escape.txt").good());
}

TEST_F(FileBuiltins, FilesAndDirectoriesAsWholes) {
    areas.bundle.Write("shipped.txt", "S");
    EXPECT_EQ(Call("file_exists", {S("shipped.txt")}), "1");
    // A file that exists in the bundle alone is not deleted; it is still found near the end of
    // this test.
    EXPECT_EQ(Call("file_delete", {S("shipped.txt")}), "undefined");
    EXPECT_EQ(Call("file_exists", {S("nothing")}), "0");
    // The source is read from the bundle, while the copy goes to the save area, where its folder
    // is created as needed.
    EXPECT_EQ(Call("file_copy", {S("shipped.txt"), S("copies/s.txt")}), "0");
    EXPECT_EQ(areas.save.Read("copies/s.txt"), "S");
    EXPECT_EQ(Call("file_rename", {S("copies/s.txt"), S("copies/t.txt")}), "1");
    EXPECT_EQ(Call("file_delete", {S("copies/t.txt")}), "1");
    EXPECT_EQ(Call("file_exists", {S("copies/t.txt")}), "0");

    EXPECT_EQ(Call("directory_create", {S("x/y/z")}), "1");
    EXPECT_EQ(Call("directory_exists", {S("x/y/z")}), "1");
    areas.save.Write("x/y/z/f.txt", "F");
    // Removes the whole tree, including the file just placed at its bottom.
    Call("directory_destroy", {S("x")});
    EXPECT_EQ(Call("directory_exists", {S("x")}), "0");
    // The save area itself is never removed.
    Call("directory_destroy", {S("")});
    Call("directory_destroy", {S(".")});
    // A path may contain ".." as long as it stays inside the area.
    EXPECT_EQ(Call("file_exists", {S("copies/../shipped.txt")}), "1");
    // This folder is empty by now but lives in the save area, so it would be gone if either call
    // above had removed the area.
    EXPECT_EQ(Call("directory_exists", {S("copies")}), "1");

    // Save-area names first, then bundle names not seen before, each sorted.
    for (const char* f : {"b.sav", "a.sav"}) areas.save.Write(f, "1");
    // a.sav is in both areas and must be listed once, in the place its save-area copy gives it.
    for (const char* f : {"a.sav", "c.sav"}) areas.bundle.Write(f, "1");
    // The search is shared state: first starts it and each next continues it, with an empty answer
    // at the end. That is what stops the loop.
    std::vector<std::string> found = {Call("file_find_first", {S("*.sav"), N(0)})};
    for (std::string next; !(next = Call("file_find_next")).empty();) found.push_back(next);
    EXPECT_EQ(found, (std::vector<std::string>{"a.sav", "b.sav", "c.sav"}));
    EXPECT_EQ(Call("file_find_next"), "");
    Call("file_find_close");
    EXPECT_EQ(Call("file_find_first", {S("../*"), N(0)}), "");
}

// The copy a save-area write makes before it replaces its file is never
// listed, whatever the mask; a name that only looks alike is.
TEST_F(FileBuiltins, UnfinishedCopiesAreNeverListed) {
    // The three names share the prefix that the mask matches, so a missing entry can only come
    // from the rule on unfinished copies.
    for (const char* f : {"s.dat", "s.dat.vt-partial-Ab12Cd", "s.dat.partial"})
        areas.save.Write(f, "1");
    std::vector<std::string> found = {Call("file_find_first", {S("s.dat*"), N(0)})};
    for (std::string next; !(next = Call("file_find_next")).empty();) found.push_back(next);
    EXPECT_EQ(found, (std::vector<std::string>{"s.dat", "s.dat.partial"}));
    Call("file_find_close");
}

TEST_F(FileBuiltins, FileNames) {
    struct Case {
        const char* function;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"filename_path", "dir/sub/file.txt", "dir/sub/"},
        {"filename_dir", "dir/sub/file.txt", "dir/sub"},
        {"filename_name", "dir/sub/file.txt", "file.txt"},
        {"filename_name", "a\\b/c", "c"},
        {"filename_ext", "dir/sub/file.txt", ".txt"},
        {"filename_ext", "ver1.2/readme", ".2/readme"},
        {"filename_ext", "readme", ""},
        {"filename_path", "nowhere.txt", ""},
        {"filename_path", "/x", ""},
        {"filename_drive", "c/d", "c/d"},
    };
    // Path and folder are cut at the last slash, a slash at the very start counting as none, so
    // "/x" gives an empty path. The extension begins at a dot anywhere in the text, even in a
    // folder name: "ver1.2/readme" gives ".2/readme".
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.function, {S(c.path)}), c.expected) << c.function << " " << c.path;
    // The old extension is removed together with its dot and the new one is added as given, so
    // "a.txt" with "dat" becomes "adat". A name without an extension gets a dot if the new one
    // lacks it.
    const std::string changes[][3] = {{"a.txt", ".dat", "a.dat"},
                                      {"a.txt", "dat", "adat"},
                                      {"a", "dat", "a.dat"},
                                      {"a", ".dat", "a.dat"}};
    for (const auto& c : changes)
        EXPECT_EQ(Call("filename_change_ext", {S(c[0].c_str()), S(c[1].c_str())}), c[2]);
    for (const char* function : {"filename_path", "filename_dir"}) {
        Call(function, {RValue()});
        EXPECT_TRUE(Reported((std::string("null string passed to ") + function).c_str()))
            << function;
    }
    // A bare name that exists takes its folder from where it is.
    areas.save.Write("here.txt", "1");
    // The same function gave an empty path for "nowhere.txt" above, because that name matches no
    // existing file.
    EXPECT_EQ(Call("filename_path", {S("here.txt")}), areas.save.Path() + "/");
    EXPECT_EQ(CapturedLog([] {
                  // The command is not run; the call logs its name without the arguments and
                  // answers -1.
                  EXPECT_EQ(Call("execute_shell", {S("ls"), S("-l")}), "-1");
              }),
              "Cannot execute ls\n");
    EXPECT_EQ(Call("execute_shell", {S(""), S("")}), "0");
    // The last argument makes setenv replace an existing value, so the result does not depend on
    // the environment the tests start in.
    setenv("VT_FILE_TEST", "yes", 1);
    EXPECT_EQ(Call("environment_get_variable", {S("VT_FILE_TEST")}), "yes");
    EXPECT_EQ(Call("environment_get_variable", {S("VT_NOT_SET_ANYWHERE")}), "");
}

TEST_F(FileBuiltins, IniBuiltinsWorkOnOneDocument) {
    // No document is open yet. Reads raise a report or fall back to the given default, deletes
    // raise their own, and closing gives an empty text.
    Call("ini_read_string", {S("s"), S("k"), S("d")});
    EXPECT_TRUE(Reported("Trying to read from undefined INI file"));
    EXPECT_EQ(Call("ini_read_real", {S("s"), S("k"), N(4)}), "4");
    Call("ini_key_delete", {S("s"), S("k")});
    EXPECT_TRUE(Reported("Trying to change undefined INI file"));
    Call("ini_section_delete", {S("s")});
    // Same text as two lines up. Since that check cleared the error, this one proves that the
    // section delete reported by itself.
    EXPECT_TRUE(Reported("Trying to change undefined INI file"));
    EXPECT_EQ(Call("ini_close"), "");

    Call("ini_open", {S("game.ini")});
    // Reals are stored as text with six decimals, so 3 reads back as "3.000000" as a string and as
    // 3 as a number.
    Call("ini_write_real", {S("v"), S("three"), N(3)});
    EXPECT_EQ(Call("ini_read_string", {S("v"), S("three"), S("")}), "3.000000");
    EXPECT_EQ(Call("ini_read_real", {S("v"), S("three"), N(0)}), "3");
    // Numbers are read as atof reads them, whatever the text's length: 63
    // and 64 bytes (the short buffer's edge), and text after the number.
    const std::string digits63 = "2." + std::string(61, '5'), digits64 = "7" + digits63;
    Call("ini_write_string", {S("v"), S("d63"), S(digits63.c_str())});
    Call("ini_write_string", {S("v"), S("d64"), S(digits64.c_str())});
    Call("ini_write_string", {S("v"), S("tail"), S("12.5kg")});
    // Results are shown with ten significant digits, which rounds the long run of fives to a final
    // 6.
    EXPECT_EQ(Call("ini_read_real", {S("v"), S("d63"), N(0)}), "2.555555556");
    EXPECT_EQ(Call("ini_read_real", {S("v"), S("d64"), N(0)}), "72.55555556");
    EXPECT_EQ(Call("ini_read_real", {S("v"), S("tail"), N(0)}), "12.5");
    // Removed again so that the flushed file below holds nothing but the key "three".
    for (const char* key : {"d63", "d64", "tail"}) Call("ini_key_delete", {S("v"), S(key)});
    // Whole numbers read as atof reads them too, and so does all that only
    // looks like one.
    const char* numbers[][2] = {
        {"30", "30"},
        {"0012", "12"},
        {"7.000000", "7"},
        {"7.", "7"},
        {"7.5", "7.5"},
        {"7.05", "7.05"},
        {"1e3", "1000"},
        {"12kg", "12"},
        {"-4", "-4"},
        {" 5", "5"},
        {".5", "0.5"},
        {"", "0"},
        {"99999.0001", "99999.0001"},
    };
    // The default of -1 is not among the expected results, so falling back to it instead of
    // reading the text would be noticed.
    for (const auto& n : numbers) {
        Call("ini_write_string", {S("v"), S("n"), S(n[0])});
        EXPECT_EQ(Call("ini_read_real", {S("v"), S("n"), N(-1)}), n[1]) << n[0];
    }
    Call("ini_key_delete", {S("v"), S("n")});
    EXPECT_EQ(Call("ini_read_string", {S("v"), S("none"), N(7)}), "7");
    EXPECT_EQ(Call("ini_key_exists", {S("v"), S("three")}), "1");
    EXPECT_EQ(areas.save.Read("game.ini"), "<missing>");
    // This section, key and value together are a command: the document is written at once and the
    // command itself is not stored, as the file text shows.
    Call("ini_write_string", {S("SYSTEM_COMMAND"), S("INI_FILE_FLUSH"), S("NOW")});
    EXPECT_EQ(areas.save.Read("game.ini"), "[v]\r\nthree=\"3.000000\"\r\n");
    Call("ini_section_delete", {S("v")});
    EXPECT_EQ(Call("ini_section_exists", {S("v")}), "0");
    EXPECT_EQ(Call("ini_close"), "");
    // The only section was deleted after the flush, so closing writes the file again, now empty.
    EXPECT_EQ(areas.save.Read("game.ini"), "");

    // After reads only, closing writes nothing.
    areas.save.Write("read.ini", "[a]\nb=1");
    Call("ini_open", {S("read.ini")});
    EXPECT_EQ(Call("ini_read_string", {S("a"), S("b"), S("")}), "1");
    // Closing answers the document in its written form, with CR LF and quoted values, even when
    // the file is left untouched.
    EXPECT_EQ(Call("ini_close"), "[a]\r\nb=\"1\"\r\n");
    EXPECT_EQ(areas.save.Read("read.ini"), "[a]\nb=1");
    // A document opened from text has no file behind it, so the change is checked in the text that
    // closing returns.
    Call("ini_open_from_string", {S("[q]\nw=2")});
    Call("ini_write_string", {S("q"), S("w"), S("5")});
    EXPECT_EQ(Call("ini_close"), "[q]\r\nw=\"5\"\r\n");
}

// A delete that removed something is a change: closing writes the file. One
// that found nothing leaves the file as it was.
TEST_F(FileBuiltins, IniDeletesMarkTheDocumentChanged) {
    // Uses bare line feeds and unquoted values. Any write would turn them into CR LF and quotes,
    // so a needless save in the last two cases would show.
    const std::string original = "[a]\nb=1\nc=2\n";
    const struct {
        const char* name;
        std::vector<RValue> args;
        std::string file;
    } cases[] = {
        {"ini_key_delete", {S("a"), S("b")}, "[a]\r\nc=\"2\"\r\n"},
        {"ini_section_delete", {S("a")}, ""},
        {"ini_key_delete", {S("a"), S("none")}, original},
        {"ini_section_delete", {S("none")}, original},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for each case, because the earlier ones change or empty the file.
        areas.save.Write("del.ini", original);
        Call("ini_open", {S("del.ini")});
        Call(c.name, c.args);
        Call("ini_close");
        EXPECT_EQ(areas.save.Read("del.ini"), c.file);
    }
}

// Opening a document closes the one open as ini_close does: a changed
// file-backed document is written, whichever way the next one is opened.
TEST_F(FileBuiltins, OpeningAnIniDocumentClosesTheOneOpen) {
    for (const char* next : {"ini_open", "ini_open_from_string"}) {
        SCOPED_TRACE(next);
        areas.save.Write("first.ini", "[a]\nb=1\n");
        Call("ini_open", {S("first.ini")});
        Call("ini_write_string", {S("a"), S("b"), S("2")});
        // For ini_open this is the name of a second file; for ini_open_from_string it is the
        // document's text. Either serves, as only the closing of the first document matters.
        Call(next, {S("second.ini")});
        // Checked before ini_close runs, so the write can only have come from the second open.
        EXPECT_EQ(areas.save.Read("first.ini"), "[a]\r\nb=\"2\"\r\n");
        Call("ini_close");
    }
}

TEST_F(FileBuiltins, JsonTextOfMapsAndBack) {
    // One bucket: iteration order is insertion order.
    const int32_t map = Ds.maps.Store(new CDS_Map(1));
    CDS_Map* m = Ds.maps.Get(map);
    const RValue a = S("a"), one = N(1), b = S("b"), x = S("x");
    m->Add(&a, &one);
    m->Add(&b, &x);
    EXPECT_EQ(Call("json_encode", {N(map)}), "{ \"a\": 1.000000, \"b\": \"x\" }");
    const int32_t empty = Ds.maps.Store(new CDS_Map());
    EXPECT_EQ(Call("json_encode", {N(empty)}), "{ }");
    // 2147483648 is 2 to the power 31, one more than a signed 32-bit integer holds; in the encoded
    // text it wraps to -2147483648.
    const RValue big = RValue::Int64(2147483648LL), gone = S("gone"), k = S("k");
    RValue marked = N(555);
    // The mark makes the number 555 a map handle. No map has that handle, so the member is encoded
    // as null.
    marked.kind |= DS_MARK_MAP;
    // This map was made with the default number of buckets, so its order is not relied on and the
    // members are searched for one by one.
    Ds.maps.Get(empty)->Add(&k, &big);
    Ds.maps.Get(empty)->Add(&gone, &marked);
    const std::string text = Call("json_encode", {N(empty)});
    EXPECT_NE(text.find("\"k\": -2147483648"), std::string::npos) << text;
    EXPECT_NE(text.find("\"gone\": null"), std::string::npos) << text;
    // A plain real key is named by its integer part; a later key of the same
    // name replaces the member and moves it to the end.
    const int32_t reals = Ds.maps.Store(new CDS_Map(1));
    // 1.7 and 1 are different keys in the map but share the name "1" in the text. The second
    // replaces "x" with "z" and puts the member behind "s".
    const RValue k17 = N(1.7), s = S("s"), k1 = N(1), y = S("y"), z = S("z");
    Ds.maps.Get(reals)->Add(&k17, &x);
    Ds.maps.Get(reals)->Add(&s, &y);
    Ds.maps.Get(reals)->Add(&k1, &z);
    EXPECT_EQ(Call("json_encode", {N(reals)}), "{ \"s\": \"y\", \"1\": \"z\" }");
    // An unknown map gives a value of string kind with a null pointer, which is checked on the raw
    // value rather than on its text.
    const RValue none = CallBuiltin("json_encode", {N(999)});
    EXPECT_EQ(none.Kind(), VALUE_STRING);
    EXPECT_EQ(none.pString, nullptr);

    struct Case {
        RValue input;
        const char* map;
    };
    // Input that does not decode to an object is kept whole under the key "default". Blanks around
    // an object are accepted, true becomes 1, and a null member leaves no entry.
    const Case cases[] = {
        {S("hello"), "default=hello"},
        {N(3), "default=3.00"},
        {S("{\"a\":null}"), ""},
        {S("{bad}"), "default={bad}"},
        {S("  {\"n\": 2, \"t\": true}  "), "n=2 t=1"},
        {S(""), "default=0.00"},  // no text: read as a number
    };
    for (const Case& c : cases) {
        const RValue handle = CallBuiltin("json_decode", {c.input});
        EXPECT_EQ(DsMapText(static_cast<int32_t>(handle.val)), c.map) << ResultText(c.input);
    }
    // An array has no keys of its own, so it becomes a list whose marked handle sits under
    // "default" in a new map.
    const int32_t list = static_cast<int32_t>(CallBuiltin("json_decode", {S("[1,2]")}).val);
    const RValue key = S("default");
    const DsMapNode* n = Ds.maps.Get(list)->Find(&key);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->value.kind & DS_MARK_LIST);
    EXPECT_EQ(Ds.lists.Get(DsMarkedHandle(&n->value))->Size(), 2);
    // A null in an array is the number 0 (in an object it leaves no entry).
    const int32_t nulls = static_cast<int32_t>(CallBuiltin("json_decode", {S("[null,1]")}).val);
    const DsMapNode* l = Ds.maps.Get(nulls)->Find(&key);
    ASSERT_NE(l, nullptr);
    const RValue* first = Ds.lists.Get(DsMarkedHandle(&l->value))->GetItem(0);
    EXPECT_EQ(first->kind, VALUE_REAL);
    EXPECT_EQ(first->val, 0);
    // An unterminated string answers -1 and gives no map, unlike "{bad}" above, which is kept as
    // plain text.
    EXPECT_EQ(Call("json_decode", {S("{\"a\":\"unterminated}")}), "-1");
}

// Each kind of value has its JSON form, and each JSON value its ds value;
// nested structures get their handles before the one that holds them.
TEST_F(FileBuiltins, JsonFormsOfEachKind) {
    const int32_t map = Ds.maps.Store(new CDS_Map(1));
    CDS_Map* m = Ds.maps.Get(map);
    RValue pointer;
    pointer.kind = VALUE_PTR;
    // An arbitrary address that is only turned into text, giving "0x1234".
    pointer.ptr = reinterpret_cast<void*>(0x1234);
    const RValue t = S("t"), f = S("f"), u = S("u"), p = S("p"), yes = RValue::Bool(true),
                 no = RValue::Bool(false), undefined;
    m->Add(&t, &yes);
    m->Add(&f, &no);
    m->Add(&u, &undefined);
    m->Add(&p, &pointer);
    EXPECT_EQ(Call("json_encode", {N(map)}),
              "{ \"t\": true, \"f\": false, \"u\": null, \"p\": \"0x1234\" }");

    // Texts are escaped (the slash included, other control bytes as \u00xx);
    // arrays are spaced like objects.
    const int32_t texts = Ds.maps.Store(new CDS_Map(1));
    const int32_t pair = Ds.lists.Store(new CDS_List());
    const int32_t none = Ds.lists.Store(new CDS_List());
    const RValue r1 = N(1), r2 = N(2);
    Ds.lists.Get(pair)->Add(&r1);
    Ds.lists.Get(pair)->Add(&r2);
    RValue pairValue = N(pair), noneValue = N(none);
    // Without the mark the values would be encoded as the plain numbers of the handles; with it
    // the lists themselves are written.
    pairValue.kind |= DS_MARK_LIST;
    noneValue.kind |= DS_MARK_LIST;
    const RValue escaped = S("a/b\"\x01\t\\"), l = S("l"), e = S("e");
    Ds.maps.Get(texts)->Add(&t, &escaped);
    Ds.maps.Get(texts)->Add(&l, &pairValue);
    Ds.maps.Get(texts)->Add(&e, &noneValue);
    // An array value is one JSON array of its rows' elements, row after row.
    RValue rows, r3 = N(3);
    // An index is row times ARRAY_INDEX_ROW_LENGTH plus column, so 1 sits in row 0, and 2 and 3 in
    // row 1. Encoding runs them together as 1, 2, 3.
    SetValueAtIndex(&rows, &r1, 0);
    SetValueAtIndex(&rows, &r2, ARRAY_INDEX_ROW_LENGTH);
    SetValueAtIndex(&rows, &r3, ARRAY_INDEX_ROW_LENGTH + 1);
    const RValue g = S("g");
    Ds.maps.Get(texts)->Add(&g, &rows);
    // Released before encoding on purpose of the check: the map must have its own hold on the
    // array for "g" to be written in full.
    rows.ReleaseAndClear();
    EXPECT_EQ(Call("json_encode", {N(texts)}),
              "{ \"t\": \"a\\/b\\\"\\u0001\\t\\\\\", \"l\": [ 1.000000, 2.000000 ], \"e\": [ ], "
              "\"g\": [ 1.000000, 2.000000, 3.000000 ] }");

    const int32_t decoded = static_cast<int32_t>(
        CallBuiltin("json_decode", {S("{\"t\": true, \"n\": 3000000000, \"o\": {\"x\": 1}}")}).val);
    ASSERT_GE(decoded, 0);
    const CDS_Map* d = Ds.maps.Get(decoded);
    const RValue n = S("n"), o = S("o");
    const RValue* truth = d->FindValue(&t);
    ASSERT_NE(truth, nullptr);
    EXPECT_EQ(truth->kind, VALUE_REAL);
    EXPECT_EQ(truth->val, 1);
    ASSERT_NE(d->FindValue(&n), nullptr);
    // Decoding stops at the largest 32-bit value, whereas encoding an oversized integer wraps
    // around.
    EXPECT_EQ(d->FindValue(&n)->val, 2147483647);  // read as a 32-bit integer
    const RValue* nested = d->FindValue(&o);
    ASSERT_NE(nested, nullptr);
    ASSERT_TRUE(nested->kind & DS_MARK_MAP);
    // The inner map is stored first and so has the lower handle.
    EXPECT_LT(DsMarkedHandle(nested), decoded);
}

// Writes an archive of (name, contents) entries at a path.
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE discards an archive already at the path, so the entry count is that of this
    // call alone. A failed ASSERT in this helper leaves the helper, not the test that called it.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, contents] : entries) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it, and
        // reads it when the archive is closed. The entries therefore have to stay alive until
        // zip_close has returned.
        zip_source_t* s = zip_source_buffer(z, contents.data(), contents.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive is written here, so errors in reading the sources or storing the file appear at
    // this point.
    ASSERT_EQ(zip_close(z), 0);
}

// zip_unzip answers the archive's entry count; an archive in the save area
// is taken before one of the same name in the bundle.
TEST_F(FileBuiltins, ZipArchivesComeFromTheSaveAreaBeforeTheBundle) {
    WriteArchive(areas.bundle.File("pack.zip"), {{"b1.txt", "B"}, {"b2.txt", "B"}, {"b3.txt", "B"}});
    EXPECT_EQ(Call("zip_unzip", {S("pack.zip"), S("out")}), "3");
    EXPECT_EQ(areas.save.Read("out/b1.txt"), "B");
    // One entry against three in the bundle, so the count alone tells which archive was opened.
    WriteArchive(areas.save.File("pack.zip"), {{"s.txt", "S"}});
    // A fresh target folder, because "out" already holds b1.txt from the first archive and could
    // not show its absence.
    EXPECT_EQ(Call("zip_unzip", {S("pack.zip"), S("again")}), "1");
    EXPECT_EQ(areas.save.Read("again/s.txt"), "S");
    EXPECT_EQ(areas.save.Read("again/b1.txt"), "<missing>");
    EXPECT_EQ(Call("zip_unzip", {S("none.zip"), S("out")}), "0");
}

TEST_F(FileBuiltins, CsvNeedsAFileName) {
    areas.save.Write("t.csv", "a,b\n1,2\n");
    // The answer is the handle of the new grid; valid ones start at 0, and -1 marks failure.
    const RValue grid = CallBuiltin("load_csv", {S("t.csv")});
    EXPECT_GE(grid.val, 0);
    EXPECT_EQ(Call("load_csv", {N(3)}), "-1");
    EXPECT_TRUE(Reported("load_csv - parameter should be a filename"));
    EXPECT_EQ(Call("load_csv", {S("none.csv")}), "-1");
}

}  // namespace

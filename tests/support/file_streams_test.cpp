// In-memory file streams, INI documents and zip extraction, over temporary
// save and bundle folders.
#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/support/ini_file.h"
#include "engine/support/load_save_stream.h"
#include "engine/support/zip_unzip.h"
#include "tests/common/file_areas.h"

namespace {

class FileStreams : public ::testing::Test {
protected:
    void SetUp() override { Console_SetSilent(true); }
    void TearDown() override { Console_SetSilent(false); }

    std::string SavePath(const std::string& name) const { return areas.save.File(name); }

    ScopedFileAreas areas;
};

// [streams] --------------------------------------------------------------------

TEST_F(FileStreams, ModesDecideWhatIsReadAndWhatIsWrittenBack) {
    EXPECT_EQ(LoadSave_fopen(SavePath("none.txt").c_str(), "rb"), nullptr);

    // "w" on a missing file: empty, and stored on close even with no bytes.
    LoadSaveStreamPtr w = LoadSave_fopen(SavePath("new.txt").c_str(), "w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->buffer.m_Size, 0);
    EXPECT_EQ(areas.save.Read("new.txt"), "<missing>");
    EXPECT_TRUE(LoadSave_fclose(std::move(w)));
    EXPECT_EQ(areas.save.Read("new.txt"), "");

    // "a": the old bytes, the position at their end, both written back.
    areas.save.Write("log.txt", "old");
    LoadSaveStreamPtr a = LoadSave_fopen(SavePath("log.txt").c_str(), "a+");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadSave_ftell(*a), 3);
    EXPECT_EQ(LoadSave_fputs(*a, "a\nb\r\nc"), 7);
    LoadSave_fclose(std::move(a));
    EXPECT_EQ(areas.save.Read("log.txt"), "olda\r\nb\r\nc");

    // "rt" steps over a byte-order mark, which stays in the buffer; a file
    // only the bundle has is read too.
    areas.bundle.Write("text.txt", "\xEF\xBB\xBFhi");
    LoadSaveStreamPtr t = LoadSave_fopen("text.txt", "rt");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(LoadSave_ftell(*t), 3);
    EXPECT_EQ(t->buffer.m_Size, 5);
    EXPECT_EQ(LoadSave_fgetc(*t), 'h');
    LoadSaveStreamPtr b = LoadSave_fopen("text.txt", "rb");
    EXPECT_EQ(LoadSave_ftell(*b), 0);
    // A read stream is never written back.
    LoadSave_fclose(std::move(t));
    EXPECT_EQ(areas.save.Read("text.txt"), "<missing>");
}

TEST_F(FileStreams, ByteAndNumberReads) {
    areas.save.Write("n.txt", std::string("  12.5e1 word\xFF", 14));
    LoadSaveStreamPtr s = LoadSave_fopen(SavePath("n.txt").c_str(), "r");
    ASSERT_NE(s, nullptr);
    double d = 0;
    EXPECT_EQ(LoadSave_freadreal(*s, &d), 6);
    EXPECT_EQ(d, 125);
    EXPECT_EQ(LoadSave_ftell(*s), 8);
    EXPECT_EQ(LoadSave_freadreal(*s, &d), 0);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(LoadSave_ftell(*s), 9);  // on the word, past the blank
    LoadSave_fseek(*s, 1, 2);
    EXPECT_FALSE(LoadSave_feof(*s));
    EXPECT_EQ(LoadSave_fgetc(*s), -1);  // the byte 0xFF
    EXPECT_TRUE(LoadSave_feof(*s));
    EXPECT_EQ(LoadSave_fgetc(*s), -1);
    EXPECT_EQ(LoadSave_ftell(*s), 15);  // one past the end
    EXPECT_EQ(LoadSave_fseek(*s, 4, 7), 15);
}

// [INI] -------------------------------------------------------------------------

TEST_F(FileStreams, AnIniDocumentIsWrittenBackReversedWithQuotedValues) {
    const std::string text = "[a]\r\nx=1\r\ny = \"two words\" ; note\r\n";
    IniFile ini;
    ini.ParseText(text.c_str(), text.size());
    ASSERT_NE(ini.ReadString("a", "x"), nullptr);
    EXPECT_EQ(*ini.ReadString("a", "x"), "1");
    EXPECT_EQ(*ini.ReadString("a", "y"), "two words");
    EXPECT_EQ(ini.GetText(), "[a]\r\ny=\"two words\"\r\nx=\"1\"\r\n");
}

TEST_F(FileStreams, IniParsingEdgeCases) {
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* value;  // null: no such key
    };
    const Case cases[] = {
        {"[s]\nk=\nm=2", "s", "k", nullptr},        // nothing after '=' on its line
        {"[s]\nk=", "s", "k", ""},                  // '=' is the last byte
        {"[s]\njunk\r\nx=1", "s", "junk\r\nx", "1"},  // a line without '=' joins the next
        {"[s]\nx=1", "s", "x", "1"},
        {"k=1\n[s]\nx=2", "s", "k", nullptr},  // keys before the first section
        {"[s]\nq='it''s'", "s", "q", "it"},  // the rest after the closing quote goes
        {"[s]\nv=a \t;c\n", "s", "v", "a"},
        {"# c\n; c\r\n[s]\n#x=1\r\n;y=2\ny=3", "s", "y", "3"},
        {"[s]\nx=1\n[s]\nx=2", "s", "x", "2"},  // the later section wins
        {"\xEF\xBB\xBF[s]\nx=1", "s", "x", "1"},
        {"[s]\n=e", "s", "", "e"},
        {"[s\nx=1", "s", "x", nullptr},  // no ']': parsing ends
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.ParseText(c.text, std::strlen(c.text));
        const std::string* v = ini.ReadString(c.section, c.key);
        if (!c.value)
            EXPECT_EQ(v, nullptr) << c.text;
        else if (!v)
            ADD_FAILURE() << c.text;
        else
            EXPECT_EQ(*v, c.value) << c.text;
    }
    // A value holding a double quote is written as it is and reads back cut.
    IniFile q;
    q.WriteString("s", "k", "a\"b");
    const std::string text = q.GetText();
    IniFile back;
    back.ParseText(text.c_str(), text.size());
    EXPECT_EQ(*back.ReadString("s", "k"), "a");
}

TEST_F(FileStreams, AFileBackedDocumentWritesOnlyAfterAChange) {
    areas.save.Write("opts.ini", "[v]\nx=1\n");
    IniFile ini;
    ASSERT_TRUE(ini.Open("opts.ini"));
    ini.GetText();
    EXPECT_EQ(areas.save.Read("opts.ini"), "[v]\nx=1\n");
    EXPECT_TRUE(ini.WriteString("v", "y", "2"));
    EXPECT_TRUE(ini.DeleteKey("v", "x"));
    EXPECT_FALSE(ini.DeleteKey("v", "x"));
    ini.GetText();
    EXPECT_EQ(areas.save.Read("opts.ini"), "[v]\r\ny=\"2\"\r\n");
    // The flush command writes at once and stores nothing.
    IniFile fresh;
    EXPECT_FALSE(fresh.Open("sub/dir/new.ini"));
    fresh.WriteString("w", "k", "1");
    EXPECT_TRUE(fresh.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW"));
    EXPECT_EQ(areas.save.Read("sub/dir/new.ini"), "[w]\r\nk=\"1\"\r\n");
    EXPECT_FALSE(fresh.SectionExists("SYSTEM_COMMAND"));
    EXPECT_FALSE(fresh.Dirty());
}

// [zip] -------------------------------------------------------------------------

// Writes an archive of (name, contents) entries into the save area.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, contents] : entries) {
        zip_source_t* s = zip_source_buffer(z, contents.data(), contents.size(), 0);
        ASSERT_GE(zip_file_add(z, name.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

TEST_F(FileStreams, ZipEntriesLandInTheFolderAndNamesThatClimbOutAreRefused) {
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"a.txt", "A"}, {"d/b.txt", "B"}, {"../evil.txt", "E"}, {"/abs.txt", "X"},
        {"d/../../evil2.txt", "E"}, {"empty.txt", ""}};
    WriteZip(SavePath("pack.zip"), entries);
    EXPECT_EQ(Command_ZipUnzip("pack.zip", "out"), 6);
    EXPECT_EQ(areas.save.Read("out/a.txt"), "A");
    EXPECT_EQ(areas.save.Read("out/d/b.txt"), "B");
    EXPECT_EQ(areas.save.Read("evil.txt"), "<missing>");
    EXPECT_EQ(areas.save.Read("evil2.txt"), "<missing>");
    EXPECT_EQ(areas.save.Read("out/abs.txt"), "<missing>");
    EXPECT_EQ(areas.save.Read("out/empty.txt"), "<missing>");
    // Nothing was written outside the save area either.
    EXPECT_FALSE(std::ifstream(areas.save.Path() + "/../evil.txt").good());
    EXPECT_EQ(Command_ZipUnzip("missing.zip", "out"), 0);
    areas.save.Write("junk.zip", "not a zip archive");
    EXPECT_EQ(Command_ZipUnzip("junk.zip", "out"), 0);
    // A destination outside the save area takes nothing.
    EXPECT_EQ(Command_ZipUnzip("pack.zip", "../../elsewhere"), 6);
    EXPECT_EQ(areas.save.Read("../elsewhere/a.txt"), "<missing>");
}

}  // namespace

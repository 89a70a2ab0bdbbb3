// In-memory file streams, INI documents and zip extraction, over temporary
// save and bundle folders.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/ini_file.h"
#include "engine/support/load_save_stream.h"
#include "engine/support/save_area.h"
#include "engine/support/zip_unzip.h"
#include "tests/common/console_capture.h"
#include "tests/common/file_areas.h"
#include "tests/common/file_size_limit.h"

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
    // "r+" on a missing file is writable too: an empty stream.
    LoadSaveStreamPtr rw = LoadSave_fopen(SavePath("rw.txt").c_str(), "r+");
    ASSERT_NE(rw, nullptr);
    EXPECT_EQ(LoadSave_fputs(*rw, "x"), 1);
    EXPECT_TRUE(LoadSave_fclose(std::move(rw)));
    EXPECT_EQ(areas.save.Read("rw.txt"), "x");

    // "a": the old bytes, the position at their end, both written back.
    areas.save.Write("log.txt", "old");
    LoadSaveStreamPtr a = LoadSave_fopen(SavePath("log.txt").c_str(), "a+");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadSave_ftell(*a), 3);
    EXPECT_EQ(LoadSave_fputs(*a, "a\nb\r\nc"), 7);
    LoadSave_fclose(std::move(a));
    EXPECT_EQ(areas.save.Read("log.txt"), "olda\r\nb\r\nc");

    // "a" alone reads and writes back as "a+" does.
    LoadSaveStreamPtr plain = LoadSave_fopen(SavePath("log.txt").c_str(), "a");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(LoadSave_fputs(*plain, "d"), 1);
    EXPECT_TRUE(LoadSave_fclose(std::move(plain)));
    EXPECT_EQ(areas.save.Read("log.txt"), "olda\r\nb\r\ncd");
    // A name both areas hold is read from the bundle first.
    areas.bundle.Write("both.txt", "bundle");
    areas.save.Write("both.txt", "save");
    LoadSaveStreamPtr both = LoadSave_fopen("both.txt", "r");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(both->buffer.m_pData), 6), "bundle");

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
    EXPECT_FALSE(LoadSave_feoln(*s));
    LoadSave_fseek(*s, 1, 2);
    EXPECT_FALSE(LoadSave_feof(*s));
    EXPECT_EQ(LoadSave_fgetc(*s), -1);  // the byte 0xFF
    EXPECT_TRUE(LoadSave_feof(*s));
    EXPECT_TRUE(LoadSave_feoln(*s));  // the end counts as a line's end
    EXPECT_EQ(LoadSave_fgetc(*s), -1);
    EXPECT_EQ(LoadSave_ftell(*s), 15);  // one past the end
    EXPECT_EQ(LoadSave_fseek(*s, 4, 7), 15);
    // Any whence but 0, 1 and 2 leaves the position.
    EXPECT_EQ(LoadSave_fseek(*s, 2, 0), 2);
    for (int32_t whence : {3, -1})
        EXPECT_EQ(LoadSave_fseek(*s, 5, whence), 2) << whence;
    EXPECT_EQ(LoadSave_ftell(*s), 2);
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
        {"[s]\nk=\nm=2", "s", "k", nullptr},          // nothing after '=' on its line
        {"[s]\nk=", "s", "k", ""},                    // '=' is the last byte
        {"[s]\nk=\rm=2", "s", "k", "m=2"},            // a lone CR ends no line
        {"[s]\njunk\r\nx=1", "s", "junk\r\nx", "1"},  // a line without '=' joins the next
        {"[s]\nx=1", "s", "x", "1"},
        {"k=1\n[s]\nx=2", "s", "k", nullptr},  // keys before the first section
        {"[s]\nq='it''s'", "s", "q", "it"},    // the rest after the closing quote goes
        {"[s]\nv=a \t;c\n", "s", "v", "a"},
        {"# c\n; c\r\n[s]\n#x=1\r\n;y=2\ny=3", "s", "y", "3"},
        {"[s]\nx=1\n[s]\nx=2", "s", "x", "2"},  // the later section wins
        {"\xEF\xBB\xBF[s]\nx=1", "s", "x", "1"},
        {"[s]\n=e", "s", "", "e"},
        {"[s\nx=1", "s", "x", nullptr},  // no ']': parsing ends
        // Names that share their ends, their length or a prefix stay apart.
        {"[s]\nabc=1\naxc=2", "s", "abc", "1"},
        {"[s]\nk1=1\nk11=2\nk=3", "s", "k1", "1"},
        {"[s]\nab=1", "s", "b", nullptr},
        {"[sxa]\nx=1\n[sya]\nx=2", "sxa", "x", "1"},
        // After a byte-order mark a comment is skipped like any other.
        {"\xEF\xBB\xBF;[x]\ny=1\n[s]", "x", "y", nullptr},
        // A comment line may hold anything, a header among it.
        {"[s]\n; [t]\nx=1", "s", "x", "1"},
        {"[s]\nq='a'b=2", "s", "'b", nullptr},  // the rest of a quoted line goes
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.ParseText(c.text, std::strlen(c.text));
        const std::string_view* v = ini.ReadString(c.section, c.key);
        if (!c.value)
            EXPECT_EQ(v, nullptr) << c.text;
        else if (!v)
            ADD_FAILURE() << c.text;
        else
            EXPECT_EQ(*v, c.value) << c.text;
    }
    // A write without a section or key name stores nothing.
    IniFile none;
    EXPECT_FALSE(none.WriteString(nullptr, "k", "v"));
    EXPECT_FALSE(none.WriteString("s", nullptr, "v"));
    EXPECT_EQ(none.GetText(), "");
    // A value holding a double quote is written as it is and reads back cut.
    IniFile q;
    q.WriteString("s", "k", "a\"b");
    const std::string text = q.GetText();
    IniFile back;
    back.ParseText(text.c_str(), text.size());
    EXPECT_EQ(*back.ReadString("s", "k"), "a");
}

// Names and values are views of the parsed text or of copies of what was
// written: the caller's text may go away, and values written over parsed
// ones, into parsed sections and again over written ones all read back.
TEST_F(FileStreams, AnIniDocumentOwnsWhatItParsedAndWhatWasWritten) {
    IniFile ini;
    {
        std::string text = "[a]\nx=1\ny=2\n[b]\nz=3\n";
        ini.ParseText(text.c_str(), text.size());
        text.assign(text.size(), '#');
    }
    std::string value = "first";
    ini.WriteString("a", "x", value.c_str());
    ini.WriteString("b", "new", value.c_str());
    ini.WriteString("c", "k", value.c_str());
    value = "second";
    ini.WriteString("c", "k", value.c_str());
    value.assign(value.size(), '#');
    EXPECT_EQ(*ini.ReadString("a", "x"), "first");
    EXPECT_EQ(*ini.ReadString("a", "y"), "2");
    EXPECT_EQ(*ini.ReadString("b", "new"), "first");
    EXPECT_EQ(*ini.ReadString("c", "k"), "second");
    EXPECT_EQ(ini.ReadInt("b", "z", -1), 3);
    EXPECT_EQ(ini.GetText(),
              "[c]\r\nk=\"second\"\r\n[b]\r\nnew=\"first\"\r\nz=\"3\"\r\n"
              "[a]\r\ny=\"2\"\r\nx=\"first\"\r\n");
    // A deleted parsed key written again comes back as the newest; a deleted
    // section takes its written keys with it.
    EXPECT_TRUE(ini.DeleteKey("a", "y"));
    EXPECT_EQ(ini.ReadString("a", "y"), nullptr);
    ini.WriteString("a", "y", "again");
    EXPECT_TRUE(ini.DeleteSection("c"));
    EXPECT_FALSE(ini.KeyExists("c", "k"));
    EXPECT_EQ(ini.GetText(),
              "[b]\r\nnew=\"first\"\r\nz=\"3\"\r\n[a]\r\ny=\"again\"\r\nx=\"first\"\r\n");
}

// Sections of many keys are read through an index of their names. Over a
// seeded run of writes, overwrites and deletes in a section whose parsed
// text names some keys twice, every name reads as a newest-first scan of
// the keys finds it: the model below is that scan (a deleted newest key
// uncovers an older one of its name; an overwrite keeps the key's place).
TEST_F(FileStreams, ASectionOfManyKeysReadsAsAScanWouldThroughWritesAndDeletes) {
    struct Entry {
        std::string name, value;
        bool live = true;
    };
    std::vector<Entry> model;  // oldest first
    std::string text = "[small]\nx=1\n[big]\n";
    for (int i = 0; i < 30; ++i) {
        const std::string name = std::string("k").append(std::to_string(i % 20));  // k0-k9 twice
        const std::string value = std::string("p").append(std::to_string(i));
        text += name + "=" + value + "\n";
        model.push_back({name, value});
    }
    IniFile ini;
    ini.ParseText(text.c_str(), text.size());
    auto newest = [&model](const std::string& name) -> Entry* {
        for (auto e = model.rbegin(); e != model.rend(); ++e)
            if (e->live && e->name == name) return &*e;
        return nullptr;
    };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::string name = "k" + std::to_string(next(40));
        const uint32_t what = next(10);
        if (what < 6) {
            const std::string value = "w" + std::to_string(step);
            ASSERT_TRUE(ini.WriteString("big", name.c_str(), value.c_str()));
            if (Entry* e = newest(name))
                e->value = value;
            else
                model.push_back({name, value});
        } else {
            Entry* e = newest(name);
            ASSERT_EQ(ini.DeleteKey("big", name.c_str()), e != nullptr) << "step " << step;
            if (e) e->live = false;
        }
        for (int k = 0; k < 40; ++k) {
            const std::string probe = std::string("k").append(std::to_string(k));
            const std::string_view* v = ini.ReadString("big", probe.c_str());
            const Entry* e = newest(probe);
            ASSERT_EQ(v != nullptr, e != nullptr) << probe << " at step " << step;
            if (e) {
                ASSERT_EQ(*v, e->value) << probe << " at step " << step;
            }
        }
    }
    EXPECT_EQ(*ini.ReadString("small", "x"), "1");
    // The text lists the live keys newest first.
    std::string wanted = "[big]\r\n";
    for (auto e = model.rbegin(); e != model.rend(); ++e)
        if (e->live) wanted += e->name + "=\"" + e->value + "\"\r\n";
    wanted += "[small]\r\nx=\"1\"\r\n";
    EXPECT_EQ(ini.GetText(), wanted);
}

// Documents of many sections find them through an index of their names.
// Over a seeded run of writes into new and old sections and deletes of
// sections, in a text that names some sections twice, every section reads
// as a newest-first scan finds it (a deleted section uncovers an older one
// of its name), and the text lists the live ones newest first.
TEST_F(FileStreams, ManySectionsReadAsAScanWouldThroughWritesAndDeletes) {
    struct Entry {
        std::string name, value;
        bool live = true;
    };
    std::vector<Entry> model;  // oldest first, one key "v" each
    std::string text;
    for (int i = 0; i < 30; ++i) {
        const std::string name = "s" + std::to_string(i % 20);  // s0-s9 twice
        text += "[" + name + "]\nv=p" + std::to_string(i) + "\n";
        model.push_back({name, "p" + std::to_string(i)});
    }
    IniFile ini;
    ini.ParseText(text.c_str(), text.size());
    auto newest = [&model](const std::string& name) -> Entry* {
        for (auto e = model.rbegin(); e != model.rend(); ++e)
            if (e->live && e->name == name) return &*e;
        return nullptr;
    };
    uint32_t seed = 777;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 3000; ++step) {
        const std::string name = "s" + std::to_string(next(60));
        if (next(10) < 6) {
            const std::string value = "w" + std::to_string(step);
            ASSERT_TRUE(ini.WriteString(name.c_str(), "v", value.c_str()));
            if (Entry* e = newest(name))
                e->value = value;
            else
                model.push_back({name, value});
        } else {
            Entry* e = newest(name);
            ASSERT_EQ(ini.DeleteSection(name.c_str()), e != nullptr) << "step " << step;
            if (e) e->live = false;
        }
        for (int k = 0; k < 60; ++k) {
            const std::string probe = "s" + std::to_string(k);
            const std::string_view* v = ini.ReadString(probe.c_str(), "v");
            const Entry* e = newest(probe);
            ASSERT_EQ(v != nullptr, e != nullptr) << probe << " at step " << step;
            ASSERT_EQ(ini.SectionExists(probe.c_str()), e != nullptr) << probe << " at step " << step;
            if (e) {
                ASSERT_EQ(*v, e->value) << probe << " at step " << step;
            }
        }
    }
    std::string wanted;
    size_t live = 0;
    for (auto e = model.rbegin(); e != model.rend(); ++e)
        if (e->live) {
            wanted += "[" + e->name + "]\r\nv=\"" + e->value + "\"\r\n";
            ++live;
        }
    EXPECT_EQ(ini.SectionCount(), live);
    EXPECT_EQ(ini.GetText(), wanted);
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

// A write that fails (the disk is full) keeps the changes unsaved: the old
// file stays whole, and the next flush writes them.
TEST_F(FileStreams, AFailedIniWriteKeepsTheChangesUnsaved) {
    areas.save.Write("prefs.ini", "[a]\r\nk=\"old\"\r\n");
    IniFile ini;
    ini.Open("prefs.ini");
    ini.WriteString("a", "k", "a much longer new value");
    {
        ScopedFileSizeLimit disk(8);
        ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");
    }
    EXPECT_TRUE(ini.Dirty());
    EXPECT_EQ(areas.save.Read("prefs.ini"), "[a]\r\nk=\"old\"\r\n");
    ini.GetText();
    EXPECT_FALSE(ini.Dirty());
    EXPECT_EQ(areas.save.Read("prefs.ini"), "[a]\r\nk=\"a much longer new value\"\r\n");
}

// A file the stream cannot hold (its block, or the buffer's, cannot be had)
// gives no stream, whatever the mode: never bytes copied past a buffer that
// did not grow, never an empty stream that would write over the file.
TEST_F(FileStreams, AFileThatCannotBeHeldGivesNoStream) {
    const std::string bytes(1000, 'x');
    areas.save.Write("big.txt", bytes);
    int refused = 0;
    for (int64_t allocations = 0; allocations < 4; ++allocations) {
        for (const char* mode : {"rb", "a+"}) {
            SCOPED_TRACE(std::to_string(allocations) + " " + mode);
            MemoryManager::FailHeapAfter(allocations);
            LoadSaveStreamPtr s = LoadSave_fopen(SavePath("big.txt").c_str(), mode);
            MemoryManager::FailHeapAfter(-1);
            if (!s) {
                ++refused;
                continue;
            }
            ASSERT_EQ(s->buffer.m_Size, 1000);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(s->buffer.m_pData), 1000), bytes);
        }
    }
    EXPECT_GE(refused, 4);  // at least the file's block and the buffer's, for both modes
    EXPECT_EQ(areas.save.Read("big.txt"), bytes);
}

// [zip] -------------------------------------------------------------------------

// Writes an archive of (name, contents) entries into the save area.
void WriteZip(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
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
        {"a.txt", "A"},    {"d/b.txt", "B"},           {"../evil.txt", "E"},
        {"/abs.txt", "X"}, {"d/../../evil2.txt", "E"}, {"empty.txt", ""}};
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

// An entry whose bytes fail its CRC is left out with the failure's line;
// the others are written.
TEST_F(FileStreams, AZipEntryThatFailsItsCrcIsNotWritten) {
    const std::string path = SavePath("crc.zip");
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const char* contents : {"first entry bytes", "second entry bytes"}) {
        const std::string name = std::string(contents).substr(0, 5) + ".txt";
        const zip_int64_t index =
            zip_file_add(z, name.c_str(), zip_source_buffer(z, contents, std::strlen(contents), 0), ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
    std::string bytes = areas.save.Read("crc.zip");
    const size_t at = bytes.find("second entry bytes");
    ASSERT_NE(at, std::string::npos);
    bytes[at] = 'S';
    areas.save.Write("crc.zip", bytes);
    int32_t result = 0;
    const std::string log = CapturedLog([&] { result = Command_ZipUnzip("crc.zip", "crc"); });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(areas.save.Read("crc/first.txt"), "first entry bytes");
    EXPECT_EQ(areas.save.Read("crc/secon.txt"), "<missing>");
    EXPECT_NE(log.find("UNZIP: Failed to write compressed file entry :o"), std::string::npos) << log;
}

void PutLe(std::string* out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

// A 64-bit-free archive whose `entries` central-directory entries ("f0",
// "f1" ...) all point at one local entry: `size` zero bytes, deflated.
std::string SharedBlockZip(uint32_t size, int entries) {
    const std::string zeros(size, '\0');
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string packed(deflateBound(&z, size), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = size;
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(size)));
    const auto packedSize = static_cast<uint32_t>(packed.size());

    std::string zip;
    PutLe(&zip, 0x04034b50, 4);
    PutLe(&zip, 20, 2);    // version needed
    PutLe(&zip, 0, 2);     // flags
    PutLe(&zip, 8, 2);     // deflated
    PutLe(&zip, 0, 2);     // time
    PutLe(&zip, 0x21, 2);  // date: 1980-01-01
    PutLe(&zip, crc, 4);
    PutLe(&zip, packedSize, 4);
    PutLe(&zip, size, 4);
    PutLe(&zip, 1, 2);  // name length
    PutLe(&zip, 0, 2);
    zip += "a" + packed;
    const auto directoryAt = static_cast<uint32_t>(zip.size());
    for (int i = 0; i < entries; ++i) {
        const std::string name = std::string("f").append(std::to_string(i));
        PutLe(&zip, 0x02014b50, 4);
        PutLe(&zip, 20, 2);  // made by
        PutLe(&zip, 20, 2);  // version needed
        PutLe(&zip, 0, 2);
        PutLe(&zip, 8, 2);
        PutLe(&zip, 0, 2);
        PutLe(&zip, 0x21, 2);
        PutLe(&zip, crc, 4);
        PutLe(&zip, packedSize, 4);
        PutLe(&zip, size, 4);
        PutLe(&zip, static_cast<uint32_t>(name.size()), 2);
        for (int k = 0; k < 4; ++k) PutLe(&zip, 0, 2);  // extra, comment, disk, attributes
        PutLe(&zip, 0, 4);                              // external attributes
        PutLe(&zip, 0, 4);                              // the one local entry
        zip += name;
    }
    const auto directorySize = static_cast<uint32_t>(zip.size()) - directoryAt;
    PutLe(&zip, 0x06054b50, 4);
    PutLe(&zip, 0, 2);
    PutLe(&zip, 0, 2);
    PutLe(&zip, static_cast<uint32_t>(entries), 2);
    PutLe(&zip, static_cast<uint32_t>(entries), 2);
    PutLe(&zip, directorySize, 4);
    PutLe(&zip, directoryAt, 4);
    PutLe(&zip, 0, 2);
    return zip;
}

// 50 entries sharing one 10 MiB block: a 12.8 KB archive that would write
// 500 MB. It is refused whole; so is an archive listing 65,536 entries.
TEST_F(FileStreams, ZipArchivesThatWouldWriteTooMuchAreRefusedWhole) {
    const std::string bomb = SharedBlockZip(10u << 20, 50);
    EXPECT_LT(bomb.size(), 13000u);
    areas.save.Write("bomb.zip", bomb);
    int32_t result = -1;
    std::string log = CapturedLog([&] { result = Command_ZipUnzip("bomb.zip", "out"); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("UNZIP: Refused bomb.zip: its entries would write 524288000 bytes from an "
                       "archive of " +
                       std::to_string(bomb.size())),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::ifstream(SavePath("out/f0")).good());

    // The same block listed twice stays within bounds and is written twice.
    areas.save.Write("pair.zip", SharedBlockZip(1000, 2));
    EXPECT_EQ(Command_ZipUnzip("pair.zip", "pair"), 2);
    EXPECT_TRUE(areas.save.Read("pair/f1") == std::string(1000, '\0'));

    int error = 0;
    zip_t* z = zip_open(SavePath("many.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 65536; ++i) {
        zip_source_t* s = zip_source_buffer(z, "x", 1, 0);
        const zip_int64_t entry = zip_file_add(z, std::to_string(i).c_str(), s, 0);
        ASSERT_GE(entry, 0);
        ASSERT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(entry), ZIP_CM_STORE, 0),
                  0);
    }
    ASSERT_EQ(zip_close(z), 0);
    log = CapturedLog([&] { result = Command_ZipUnzip("many.zip", "many"); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("UNZIP: Refused many.zip: it lists 65536 entries, more than 65535"),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::ifstream(SavePath("many/0")).good());
}

// Folders count too: entries nested 2,000 folders deep, or spread over more
// folders than the bound, refuse the archive before anything is written;
// nesting within the bound unpacks.
TEST_F(FileStreams, ZipArchivesThatWouldMakeTooManyFoldersAreRefusedWhole) {
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "d/";
    WriteZip(SavePath("deep.zip"), {{deep + "a", "1"}, {deep + "b", "2"}});
    std::vector<std::pair<std::string, std::string>> spread;
    for (int i = 0; i < 5000; ++i) spread.push_back({std::string("f").append(std::to_string(i)).append("/x"), "1"});
    WriteZip(SavePath("spread.zip"), spread);
    for (const char* name : {"deep.zip", "spread.zip"}) {
        int32_t result = -1;
        const std::string log = CapturedLog([&] { result = Command_ZipUnzip(name, "out"); });
        EXPECT_EQ(result, 0) << name;
        EXPECT_NE(log.find(std::string("UNZIP: Refused ") + name + ": its entries would make more than 4096 "
                           "folders or nest deeper than 32"),
                  std::string::npos)
            << log;
    }
    EXPECT_FALSE(std::ifstream(SavePath("out/d")).good());
    EXPECT_FALSE(std::ifstream(SavePath("out/f0")).good());
    std::string fine;
    for (int i = 0; i < 31; ++i) fine += "d/";
    WriteZip(SavePath("fine.zip"), {{fine + "a", "1"}});
    EXPECT_EQ(Command_ZipUnzip("fine.zip", "fine"), 1);
    EXPECT_EQ(areas.save.Read("fine/" + fine + "a"), "1");
}

// Entries are written as copies beside their files and put in place
// together: a file the archive names again gets the new bytes, every file
// is readable by others (0644), and no copy is left anywhere.
TEST_F(FileStreams, ZipEntriesReplaceTheirFilesAndLeaveNoCopies) {
    areas.save.Write("out/a.txt", "old");
    WriteZip(SavePath("pack.zip"), {{"a.txt", "new"}, {"d/b.txt", "B"}, {"d/e/c.txt", "C"}});
    EXPECT_EQ(Command_ZipUnzip("pack.zip", "out"), 3);
    EXPECT_EQ(areas.save.Read("out/a.txt"), "new");
    EXPECT_EQ(areas.save.Read("out/d/b.txt"), "B");
    EXPECT_EQ(areas.save.Read("out/d/e/c.txt"), "C");
    struct stat st;
    ASSERT_EQ(stat(SavePath("out/d/e/c.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    int copies = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(areas.save.Path()))
        copies += SaveArea_IsPartialWrite(entry.path().filename().c_str()) ? 1 : 0;
    EXPECT_EQ(copies, 0);
}

}  // namespace

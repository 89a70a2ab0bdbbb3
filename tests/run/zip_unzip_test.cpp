// zip_unzip: entries land below the folder in the save area; names that would
// leave it are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <string>
#include <vector>

#include "engine/run/zip_unzip.h"
#include "engine/support/save_area.h"
#include "tests/common/error_recording.h"
#include "tests/common/temp_dir.h"

namespace {

class ZipUnzipTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        SaveArea_SetDirectory(dir.File("save").c_str());
        SaveArea_Create();
    }
    void TearDown() override {
        // Clears the global save directory, whose path points into this fixture's temporary
        // folder; the folder goes only when the fixture is destroyed.
        SaveArea_SetDirectory(nullptr);
        RecordErrorsTest::TearDown();
    }
    // An archive in the save area with the entries (name, contents, mode).
    void MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
        int error = 0;
        zip_t* z = zip_open(dir.File("save/in.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        for (const auto& [name, contents] : entries) {
            // The last argument 0 leaves ownership of the buffer with the caller. libzip reads it
            // as late as zip_close, so the contents must outlive that call; the entries parameter
            // does.
            zip_source_t* src = zip_source_buffer(z, contents.data(), contents.size(), 0);
            const zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
            ASSERT_GE(index, 0) << name;
            // For the Unix system the file mode sits in the upper 16 bits of the attributes, hence
            // the shift.
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, (S_IFREG | 0777u) << 16);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    TempDir dir;
};

TEST_F(ZipUnzipTest, EntriesLandBelowTheFolderAndEscapingNamesAreRefused) {
    MakeZip({{"a.txt", "alpha"},
             {"sub/b.txt", "beta"},
             {"../evil.txt", "x"},
             {"/abs.txt", "x"},
             {"sub/../../up.txt", "x"},
             {"c:\\win.txt", "x"}});
    std::vector<std::string> names;
    // The result counts the refused entries too: two files land and four names are turned down,
    // yet 6 is expected.
    EXPECT_EQ(Command_ZipUnzip("in.zip", "out", &names), 6);
    EXPECT_EQ(names[0], "out/a.txt");
    EXPECT_TRUE(SaveFileExists("out/a.txt"));
    EXPECT_TRUE(SaveFileExists("out/sub/b.txt"));
    EXPECT_FALSE(SaveFileExists("evil.txt"));
    EXPECT_FALSE(SaveFileExists("up.txt"));
    EXPECT_FALSE(SaveFileExists("out/abs.txt"));
    struct stat st {};
    // The mode is read from the real path, and 0777 without the write bits 022 gives 0755.
    ASSERT_EQ(stat(dir.File("save/out/a.txt").c_str(), &st), 0);
    // The archive's 0777 comes out without group or other write.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(Command_ZipUnzip("missing.zip", "out", nullptr), 0);
}

TEST(ZipEntryNames, OnlyNamesThatStayInsideAreSafe) {
    // Two dots matter only as a whole path component, so "..a" and "..." are ordinary names.
    for (const char* ok : {"a", "a/b.txt", "a..b", "..a/b", "a/.../b"})
        EXPECT_TRUE(Zip_EntryNameIsSafe(ok)) << ok;
    // "a/.." is refused although it leads no higher than the folder itself. Backslashes count as
    // separators and a drive prefix is refused on every platform.
    for (const char* bad : {"", "..", "../a", "a/../../b", "a/..", "/etc/passwd", "a\\..\\b", "c:x"})
        EXPECT_FALSE(Zip_EntryNameIsSafe(bad)) << bad;
}

}  // namespace

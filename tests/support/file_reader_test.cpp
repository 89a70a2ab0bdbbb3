// The one file reader: regular files only (never blocking on a FIFO or a
// device), each kind within its size limit, and a message naming the file.
#include "engine/support/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/memory_manager.h"
#include "tests/common/temp_dir.h"

namespace {

// A file of that many bytes that takes no room (a hole).
void MakeSparse(const std::string& path, off_t bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, bytes), 0);
    close(fd);
}

}  // namespace

TEST(FileReader, ReadsRegularFilesWhole) {
    TempDir temp;
    temp.Write("game.ios", std::string("FORM\4\0\0\0data", 12));
    temp.Write("empty.ini", "");
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(File_ReadBytes(temp.File("game.ios").c_str(), FileKind::GameData, &bytes, &error))
        << error;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string("FORM\4\0\0\0data", 12));
    int64_t length = -1;
    void* block = File_ReadBlock(temp.File("empty.ini").c_str(), FileKind::OptionsIni, &length,
                                 &error);
    ASSERT_NE(block, nullptr) << error;
    EXPECT_EQ(length, 0);
    MemoryManager::Free(block);
}

TEST(FileReader, RefusesWhatIsNoRegularFileOrTooLargeNamingTheFile) {
    TempDir temp;
    const std::string fifo = temp.File("pipe.ios");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Held open for writing too, so that even a blocking open would return:
    // the refusal must come from the file's type.
    const int holder = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    MakeSparse(temp.File("big.ini"), (1 << 20) + 1);
    MakeSparse(temp.File("big.zkdebug"), off_t{300} << 20);
    MakeSparse(temp.File("huge.ios"), off_t{3} << 30);
    struct Case {
        std::string path;
        FileKind kind;
        std::string message;
    } cases[] = {
        {temp.Path(), FileKind::GameData, temp.Path() + " is not a regular file"},
        {fifo, FileKind::GameData, fifo + " is not a regular file"},
        {"/dev/zero", FileKind::GameFile, "/dev/zero is not a regular file"},
        {temp.File("missing.ios"), FileKind::GameData,
         temp.File("missing.ios") + ": No such file or directory"},
        {temp.File("big.ini"), FileKind::OptionsIni,
         temp.File("big.ini") + " is too large (1048577 bytes; an options file may have at most "
                                "1048576)"},
        {temp.File("big.zkdebug"), FileKind::DebugCompanion,
         temp.File("big.zkdebug") + " is too large (314572800 bytes; a debug file may have at "
                                    "most 268435456)"},
        {temp.File("huge.ios"), FileKind::GameData,
         temp.File("huge.ios") + " is too large (3221225472 bytes; a game data file may have at "
                                 "most 2147483646)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(File_ReadBytes(c.path.c_str(), c.kind, &bytes, &error));
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(File_ReadBlock(c.path.c_str(), c.kind, nullptr, &error), nullptr);
        EXPECT_EQ(error, c.message);
    }
    close(holder);
}

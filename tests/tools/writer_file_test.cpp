// The whole-file convenience layer, texture pages, and the corruption helpers.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tests/tools/file_strings.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

using namespace vtwriter;

namespace {

// Walks the chunks from behind the 8-byte container header, moving on by each chunk's header plus
// its stored length. The loop condition makes sure a whole chunk header is present before its tag
// and length are read.
std::vector<std::string> ChunkTags(const FileBytes& file) {
    std::vector<std::string> tags;
    for (size_t pos = 8; pos + 8 <= file.size(); pos += 8 + ReadU32(file, pos + 4))
        tags.emplace_back(reinterpret_cast<const char*>(&file[pos]), 4);
    return tags;
}

// A small game: two objects (child with a step event), a script, two rooms.
DataFile SmallGame() {
    // The order of these calls matters to the tests below: objects and rooms get their indices
    // from it, and code entries are numbered as they are requested. The child's step event is
    // therefore code 0, although the child is object 1.
    DataFile f;
    const int parent = f.AddObject("obj_parent");
    const int child = f.AddObject("obj_child", parent);
    f.AddEvent(child, 3, 0);
    f.AddEvent(parent, 7, 10);
    f.AddScript("scr_move");
    const int title = f.AddRoom("rm_title");
    f.AddRoomCreationCode(title);
    f.Place(title, child, 32, 48, true);
    const int play = f.AddRoom("rm_play");
    f.Place(play, parent, 0, 0);
    return f;
}

}  // namespace

TEST(WriterDataFile, SmallGameHasEveryChunkInReaderOrder) {
    const FileBytes file = SmallGame().Build();
    EXPECT_EQ(ReadU32(file, 4), file.size() - 8);
    EXPECT_EQ(ChunkTags(file),
              (std::vector<std::string>{"GEN8", "OPTN", "SOND", "AGRP", "SPRT", "BGND", "PATH",
                                        "SCPT", "GLOB", "FONT", "TMLN", "OBJT", "ROOM", "TPAG",
                                        "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO", "EMBI"}));
    // An empty font chunk still ends with its 512-byte character table.
    const ChunkSpan font = FindChunk(file, "FONT");
    // The 4-byte glyph-list count is 0, and 512 bytes hold 256 characters at two bytes each.
    EXPECT_EQ(font.length, 4u + 512);
    // The entry for character 65 starts at 4 + 2 * 65 = 134, and its low byte is 65 itself.
    EXPECT_EQ(file[font.data + 4 + 2 * 65], 65);
}

TEST(WriterDataFile, SmallGameNamesCodeAndNumbersInstances) {
    const FileBytes file = SmallGame().Build();
    // Names in code order: two events, the script, the room's creation code, then that of the
    // instance placed with `true`.
    const char* const names[] = {"vtl_Object_obj_child_Step_0", "vtl_Object_obj_parent_Other_10",
                                 "vtl_Script_scr_move", "vtl_Room_rm_title_Create",
                                 "vtl_RoomCC_rm_title_1_Create"};
    EXPECT_EQ(ReadU32(file, FindChunk(file, "CODE").data), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(StringAt(file, ReadU32(file, ListRecord(file, "CODE", i))), names[i]);

    // Script 0 runs code 2.
    const size_t script = ListRecord(file, "SCPT", 0);
    EXPECT_EQ(StringAt(file, ReadU32(file, script)), "scr_move");
    EXPECT_EQ(ReadU32(file, script + 4), 2u);

    // The child names its parent.
    const size_t child = ListRecord(file, "OBJT", 1);
    EXPECT_EQ(ReadU32(file, child + 24), 0u);

    // Placed ids run 100000 + 1, 100000 + 2 across rooms; the first has code 4.
    const size_t title = ListRecord(file, "ROOM", 0);
    EXPECT_EQ(ReadU32(file, title + 32), 3u);
    // Two steps lead to the instance: the word at 48 gives the position of the room's instance
    // list, and the slot 4 bytes into that list, behind the count, gives the record.
    const size_t inst = ReadU32(file, ReadU32(file, title + 48) + 4);
    EXPECT_EQ(ReadU32(file, inst + 12), 100001u);
    EXPECT_EQ(ReadU32(file, inst + 16), 4u);
    const size_t play = ListRecord(file, "ROOM", 1);
    EXPECT_EQ(ReadU32(file, ReadU32(file, ReadU32(file, play + 48) + 4) + 12), 100002u);
    // rm_play was given no creation code, which is stored as -1.
    EXPECT_EQ(ReadU32(file, play + 32), 0xFFFFFFFFu);

    // Header: room order 0, 1 at 128; the last instance id is the highest placed.
    const size_t gen = FindChunk(file, "GEN8").data;
    EXPECT_EQ(ReadU32(file, gen + 12), 100002u);
    EXPECT_EQ(ReadU32(file, gen + 128), 2u);
    EXPECT_EQ(ReadU32(file, gen + 136), 1u);
}

TEST(WriterDataFile, SpriteTextureIsAReadablePngOnItsPage) {
    DataFile f;
    f.AddSolidSprite("spr_red", 3, 2, 255, 0, 0, 128);
    f.AddSolidSprite("spr_blue", 4, 4, 0, 0, 255);
    f.header.projectGeneration = 2;  // texture entries gain their extra word
    // Each solid sprite brings its own texture, so index 1 belongs to spr_blue.
    f.textures[1].extra = 77;
    const FileBytes file = f.Build();

    const size_t sprite = ListRecord(file, "SPRT", 1);
    const size_t entry = ReadU32(file, sprite + 60);
    EXPECT_EQ(entry, ListRecord(file, "TPAG", 1));
    EXPECT_EQ(file[entry + 20], 1);  // texture page 1

    const size_t tex = ListRecord(file, "TXTR", 1);
    EXPECT_EQ(ReadU32(file, tex + 4), 77u);
    const size_t png = ReadU32(file, tex + 8);
    // Must stop the test on failure: indexing at `png` would leave the buffer and the size passed
    // below would wrap around.
    ASSERT_LT(png, file.size());

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // The rest of the file is passed as the available size, which works because a PNG stream marks
    // its own end.
    ASSERT_TRUE(png_image_begin_read_from_memory(&image, &file[png], file.size() - png));
    EXPECT_EQ(image.width, 4u);
    EXPECT_EQ(image.height, 4u);
    image.format = PNG_FORMAT_RGBA;
    // The size macro depends on the format, so the format has to be set first: 4 * 4 pixels of 4
    // bytes give 64.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[2], 255);
    // Byte 63 is the alpha of the last pixel; spr_blue was added without an alpha and must come
    // out opaque.
    EXPECT_EQ(pixels[63], 255);
}

TEST(WriterDataFile, WriteToPathStoresTheBuiltBytes) {
    const DataFile f = SmallGame();
    const std::string path = ::testing::TempDir() + "writer_small_game.ios";
    ASSERT_TRUE(f.WriteTo(path));
    std::ifstream in(path, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const FileBytes read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Build runs a second time here, so the check also needs it to give the same bytes on each
    // call. A mismatch doesn't end the test, and the file is still removed.
    EXPECT_EQ(read, f.Build());
    std::remove(path.c_str());
}

TEST(WriterDataFile, EmbeddedImageTableIndexesItsEntries) {
    // The count and a length and offset for each of two entries take 4 + 2 * 8 = 20 bytes. The
    // first image covers 20 to 22, so the second starts at 24 and its pixel at 24 + 16 = 40.
    const auto table = BuildEmbeddedImageTable({{1, 2, 3}, EncodeRaw(1, 1, {0xFF00FF00})});
    EXPECT_EQ(ReadU32(table, 0), 2u);
    EXPECT_EQ(ReadU32(table, 4), 3u);
    EXPECT_EQ(ReadU32(table, 8), 20u);   // after the 20-byte header
    EXPECT_EQ(ReadU32(table, 12), 20u);  // "RAW " + 3 words + 1 pixel
    EXPECT_EQ(ReadU32(table, 16), 24u);  // 4-byte aligned
    EXPECT_EQ(std::string(table.begin() + 24, table.begin() + 28), "RAW ");
    EXPECT_EQ(ReadU32(table, 40), 0xFF00FF00u);
}

TEST(WriterCorrupt, EachHelperBreaksExactlyWhatItSays) {
    const FileBytes good = SmallGame().Build();

    // Most cases start again from the good bytes, so that damage from one helper can't hide or
    // cause a failure in the next.
    FileBytes f = good;
    SetContainerLength(f, 3);
    EXPECT_EQ(ReadU32(f, 4), 3u);
    EXPECT_EQ(f.size(), good.size());

    f = good;
    const size_t cut = FindChunk(f, "OBJT").data + 10;
    Truncate(f, cut);
    EXPECT_EQ(f.size(), cut);
    EXPECT_EQ(ReadU32(f, 4), cut - 8);
    f = good;
    // With `false` the container keeps its old length, so it claims more bytes than are left.
    Truncate(f, cut, false);
    EXPECT_EQ(ReadU32(f, 4), good.size() - 8);

    f = good;
    const size_t slot = ListSlot(f, "ROOM", 1);
    SetOffsetOutOfRange(f, slot);
    // The file size is the first offset past the last byte, so the slot now points just outside.
    EXPECT_EQ(ReadU32(f, slot), f.size());

    f = good;
    RenameChunk(f, "PATH", "ZZZZ");
    EXPECT_FALSE(HasChunk(f, "PATH"));
    EXPECT_EQ(FindChunk(f, "ZZZZ").header, FindChunk(good, "PATH").header);
    // Runs on the renamed file; the container length must grow with it, and the five odd bytes get
    // no padding.
    AppendChunk(f, "QQQQ", {1, 2, 3, 4, 5});
    EXPECT_EQ(ReadU32(f, 4), f.size() - 8);
    EXPECT_EQ(FindChunk(f, "QQQQ").length, 5u);
    EXPECT_EQ(FindChunk(f, "QQQQ").data + 5, f.size());

    f = good;
    OverrunChunk(f, "SCPT", 6);
    const ChunkSpan scpt = FindChunk(f, "SCPT");
    // The chunk's stated end lies 6 bytes beyond the file, while the file itself keeps its size.
    EXPECT_EQ(scpt.data + scpt.length, f.size() + 6);
    EXPECT_EQ(f.size(), good.size());
}

// Backgrounds: "BGND" records (with tile sets in second-generation files), the
// table's stable indices, images added from files, copies of data-file
// backgrounds, the draws they forward, and the records the loader refuses.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/background.h"
#include "engine/data/runner_load.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/texture_table.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/http_bridge.h"
#include "tests/common/file_areas.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

// Most tests here build a small data file in memory, load it through the loader fixture and check
// the background table by index; the others build a CBackground directly or add images from files
// and addresses. The table, the batch, the textures, the device limits and the asynchronous
// requests are process-wide, so each test must leave them as it found them. Draws are checked by
// reading the vertices they queue in the batch, and downloads by answering a request by hand and
// then delivering its event.
class BackgroundTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        GR_Batch_Reset();
    }
    void TearDown() override {
        // The batch refers to a texture, so it is emptied before the textures are freed.
        GR_Batch_Reset();
        GR_Texture_FreeAll();
        LoaderTest::TearDown();
    }
    // Quads of one texture wait in one batch, six vertices each.
    static const Vertex24& Vertex(int32_t i) {
        // The index is not checked here, so a test asserts Batch.count before it reads vertices.
        return reinterpret_cast<const Vertex24*>(Batch.store.data())[i];
    }
    // A 4 x 2 background whose left half is red and right half blue.
    static vtwriter::RgbaImage TwoColours() {
        vtwriter::RgbaImage image(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // Four bytes a pixel, row by row: pixel (3, 1) is number 7 and starts at byte 28.
                // Green is not written, and the exact colours the tests expect rely on it starting
                // at 0.
                uint8_t* p = &image.pixels[static_cast<size_t>(y * 4 + x) * 4];
                p[0] = x < 2 ? 255 : 0;
                p[2] = x < 2 ? 0 : 255;
                p[3] = 255;
            }
        return image;
    }
};

TEST_F(BackgroundTest, RecordsAndTheTable) {
    vtwriter::DataFile f;
    // An empty record still takes an index, so bg_two lands at 1 and the count is 2.
    f.backgrounds.push_back(std::nullopt);
    f.AddImageBackground("bg_two", TwoColours());
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    ASSERT_EQ(Background_Count(), 2);
    EXPECT_FALSE(Background_Exists(0));
    EXPECT_STREQ(Background_GetName(0), "<undefined>");
    EXPECT_EQ(Background_Find("bg_two"), 1);
    const CBackground* b = Background_Data(1);
    EXPECT_EQ(b->GetWidth(), 4);
    EXPECT_EQ(b->GetHeight(), 2);
    ASSERT_NE(b->GetPageEntry(), nullptr);
    // A background from the data file draws from its texture page entry and has no bitmap of its
    // own, unlike a copy or an added image.
    EXPECT_EQ(b->GetBitmap(), nullptr);

    const int32_t added = Background_AddNew();
    // The default name carries the index: the table held 0 and 1, so the new one is 2.
    EXPECT_STREQ(Background_GetName(added), "__newbackground2");
    EXPECT_TRUE(Background_Delete(added));
    EXPECT_FALSE(Background_Delete(added));
    EXPECT_EQ(Background_Find("__newbackground2"), -1);
    EXPECT_EQ(Background_AddNew(), 3);  // a deleted index is not reused
}

TEST_F(BackgroundTest, DuplicateReadsThePageBackIntoItsOwnBitmap) {
    vtwriter::DataFile f;
    f.AddImageBackground("bg_two", TwoColours());
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    const int32_t copy = Background_Duplicate(0);
    ASSERT_EQ(copy, 1);
    const CBackground* b = Background_Data(copy);
    ASSERT_NE(b->GetBitmap(), nullptr);
    EXPECT_EQ(b->GetBitmap()->GetWidth(), 4);
    EXPECT_EQ(b->GetBitmap()->GetHeight(), 2);
    // Bitmap pixels read as alpha, red, green, blue from the top byte down, so the left half is
    // 0xffff0000 and pixel 3, in the right half, is 0xff0000ff.
    EXPECT_EQ(b->GetBitmap()->GetData()[0], 0xffff0000u);
    EXPECT_EQ(b->GetBitmap()->GetData()[3], 0xff0000ffu);
    EXPECT_GE(b->GetTextureId(), 0);
    ASSERT_NE(b->GetPageEntry(), nullptr);
    EXPECT_EQ(b->GetPageEntry()->originalWidth, 4);
    EXPECT_EQ(Background_Duplicate(7), -1);

    // Slot 0 came from the file without a bitmap, so having one afterwards shows that the copy's
    // image arrived.
    EXPECT_TRUE(Background_Assign(0, copy));
    EXPECT_NE(Background_Data(0)->GetBitmap(), nullptr);
    EXPECT_FALSE(Background_Assign(5, copy));
}

TEST_F(BackgroundTest, ImagesFromFiles) {
    ScopedFileAreas areas;
    {
        const std::vector<uint8_t> png = vtwriter::SolidPng(3, 5, 10, 20, 30);
        // The stream is a temporary, closed at the end of the statement, so the whole file is on
        // disk before Background_Add reads it.
        std::ofstream(areas.save.File("bg.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        std::ofstream(areas.save.File("junk.png")) << "not an image";
    }
    const int32_t index = Background_Add("bg.png", false, false, true);
    ASSERT_GE(index, 0);
    const CBackground* b = Background_Data(index);
    EXPECT_EQ(b->GetWidth(), 3);
    EXPECT_EQ(b->GetHeight(), 5);
    EXPECT_GE(b->GetTextureId(), 0);
    // The page entry names the background's own texture, so draws that go through a page entry
    // work for added images too.
    EXPECT_EQ(b->GetPageEntry()->texturePage, b->GetTextureId());

    const int32_t count = Background_Count();
    EXPECT_EQ(Background_Add("junk.png", false, false, false), -1);
    EXPECT_NE(Log().find("Failed to decode background data in junk.png"), std::string::npos);
    EXPECT_EQ(Background_Add("missing.png", false, false, false), -1);
    EXPECT_EQ(Background_AddAlpha("https://example.com/bg.png", false), -1);  // never downloads
    EXPECT_EQ(Background_Count(), count);  // failed adds leave no slot

    // The background ends up transparent although the only flag passed is false.
    EXPECT_TRUE(Background_ReplaceAlpha(index, "bg.png", false));
    EXPECT_TRUE(Background_Data(index)->GetTransparent());
    EXPECT_FALSE(Background_Replace(99, "bg.png", false, false, false));
}

// An image larger than the device's largest texture becomes a background
// of the clamped size showing the placeholder colour.
TEST_F(BackgroundTest, ImagesLargerThanTheDevicesTexturesBecomeThePlaceholder) {
    ScopedFileAreas areas;
    {
        const std::vector<uint8_t> png = vtwriter::SolidPng(6, 3, 10, 20, 30);
        std::ofstream(areas.save.File("wide.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    const CGLCaps saved = GLCaps;
    GLCaps.maxTextureSize = 4;
    ClearLog();
    const int32_t index = Background_Add("wide.png", false, false, false);
    // Restored before the first assertion that can leave the test, so the limit of 4 never reaches
    // another test.
    GLCaps = saved;
    ASSERT_GE(index, 0);
    const CBackground* b = Background_Data(index);
    // Only the side over the limit is clamped: 6 x 3 becomes 4 x 3, which gives the 12 pixels
    // compared below.
    EXPECT_EQ(b->GetWidth(), 4);
    EXPECT_EQ(b->GetHeight(), 3);
    ASSERT_NE(b->GetBitmap(), nullptr);
    // Taken from a filled bitmap, so the comparison does not depend on how a fill stores the
    // colour.
    const uint32_t placeholder = CBitmap32::CBitmap32Filled(1, 1, 0xff0000ff)->GetData()[0];
    for (int i = 0; i < 12; ++i) EXPECT_EQ(b->GetBitmap()->GetData()[i], placeholder) << i;
    EXPECT_NE(Log().find("Error creating background: image width or height exceeds maximum "
                         "texture size of 4"),
              std::string::npos)
        << Log();
}

// The "image loaded" events the asynchronous phase delivers, as text.
std::vector<std::string> g_loaded;

// Reads one entry of a map as text while holding the lock. A missing map or key gives "-", so an
// absent entry shows up in the compared string; a number is cut to an integer, 200.0 giving "200".
std::string MapEntry(int32_t map, const char* key) {
    DsLock lock;
    const CDS_Map* m = Ds.maps.Get(map);
    const RValue k = RValue::Text(key);
    const DsMapNode* n = m ? m->Find(&k) : nullptr;
    if (!n) return "-";
    if (n->value.Kind() == VALUE_STRING) return n->value.pString->Text();
    return std::to_string(static_cast<int>(n->value.val));
}

// Called by AsyncRequests_Deliver for each event. It flattens the event's map into one line, so a
// test can compare the subtype and all four entries at once.
void RecordLoaded(int32_t subtype) {
    const int32_t m = AsyncRequests.loadMap;
    g_loaded.push_back(std::to_string(subtype) + " " + MapEntry(m, "filename") + " id " +
                       MapEntry(m, "id") + " http " + MapEntry(m, "http_status") + " status " +
                       MapEntry(m, "status"));
}

TEST_F(BackgroundTest, AddressesAreDownloadedAndArriveAsAnEvent) {
    const std::vector<uint8_t> png = vtwriter::SolidPng(3, 5, 10, 20, 30);
    const std::string junk = "not an image";
    struct Case {
        int32_t status;
        bool image;     // the body is the PNG, else junk
        bool complete;  // answered by the server, else failed by the client
        bool drawn;     // the background then has a texture
        const char* event;
    };
    // Only a 200 answer with a readable image gives a texture. A 404 is not drawn even when its
    // body is a good PNG, yet every case still delivers one event.
    const Case cases[] = {
        {200, true, true, true, "60 http://host/a.png id 0 http 200 status 0"},
        {404, true, true, false, "60 http://host/a.png id 0 http 404 status 0"},
        {200, false, true, false, "60 http://host/a.png id 0 http 200 status 0"},
        {0, true, false, false, "60 http://host/a.png id 0 http 0 status 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Clears the table itself, so the next add gets index 0 again; deleting a single
        // background would leave its index used up.
        Background_DeleteAll();
        g_loaded.clear();
        // Read before the add: this is the id the coming request takes, and the answer below must
        // carry it.
        const int32_t request = AsyncRequest_CurrentId();
        ASSERT_EQ(Background_Add("http://host/a.png", true, false, false), 0);
        const CBackground* b = Background_Data(0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetTextureId(), -1);  // empty until the answer
        if (c.complete) {
            const uint8_t* body =
                c.image ? png.data() : reinterpret_cast<const uint8_t*>(junk.data());
            const size_t length = c.image ? png.size() : junk.size();
            HttpRequestComplete(body, static_cast<int32_t>(length), c.status, "", request, nullptr);
        } else {
            HttpBridge_Poll();  // the client without a network fails it
        }
        AsyncRequests_Deliver(RecordLoaded);
        ASSERT_EQ(g_loaded.size(), 1u);
        EXPECT_EQ(g_loaded[0], c.event);
        // The pointer taken before the answer is still good, as the image is filled into the same
        // background.
        EXPECT_EQ(b->GetTextureId() >= 0, c.drawn);
        EXPECT_EQ(b->GetWidth(), c.drawn ? 3 : 0);
        if (c.drawn) {
            EXPECT_TRUE(b->GetTransparent());
        }
    }
    EXPECT_NE(Log().find("Failed to decode background data in http://host/a.png"),
              std::string::npos);

    // Replace answers false at once; the image still arrives in the slot.
    Background_DeleteAll();
    // Adding and then deleting leaves index 0 inside the table but empty, the case where Replace
    // has to make the background itself.
    Background_AddNew();
    EXPECT_TRUE(Background_Delete(0));
    const int32_t request = AsyncRequest_CurrentId();
    EXPECT_FALSE(Background_Replace(0, "https://host/b.png", false, false, false));
    ASSERT_TRUE(Background_Exists(0));
    // Index 4 is outside the table, so nothing can be replaced there.
    EXPECT_FALSE(Background_Replace(4, "https://host/b.png", false, false, false));
    HttpRequestComplete(png.data(), static_cast<int32_t>(png.size()), 200, "", request, nullptr);
    g_loaded.clear();
    AsyncRequests_Deliver(RecordLoaded);
    EXPECT_EQ(g_loaded, std::vector<std::string>{"60 https://host/b.png id 0 http 200 status 0"});
    EXPECT_EQ(Background_Data(0)->GetHeight(), 5);
    // The fixture's own steps cover the batch and the textures, so the requests and the event maps
    // are freed here.
    AsyncRequest_FreeAll();
    DS_FreeAll();
}

TEST_F(BackgroundTest, ColourAndGradientBackgroundsOwnTheirImage) {
    CBackground b;
    // Colours are given with red in the low byte, so 0x0000FF is red and becomes 0xFFFF0000 in the
    // bitmap. The height of 0 is raised to 1.
    b.CreateGradient(8, 0, 0x0000FF, 0xFF0000, 0, true);
    EXPECT_EQ(b.GetWidth(), 8);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_TRUE(b.GetPreload());
    ASSERT_NE(b.GetBitmap(), nullptr);
    EXPECT_EQ(b.GetBitmap()->GetData()[0], 0xFFFF0000u);  // red at the left edge
    // Pixel 4 of 8 is half way, so red and blue both stand at 0x80.
    EXPECT_EQ(b.GetBitmap()->GetData()[4], 0xFF800080u);  // halfway to blue
    EXPECT_GE(b.GetTextureId(), 0);
    EXPECT_EQ(b.GetPageEntry()->texturePage, b.GetTextureId());
    EXPECT_EQ(b.GetPageEntry()->originalWidth, 8);
}

TEST_F(BackgroundTest, DrawsGoThroughThePageOrTheTexture) {
    CBackground b;
    b.CreateColour(8, 4, 0x0000ff, false);
    EXPECT_FALSE(b.DrawStretched(0xffffff, 0, 0, 0, 10, 1));  // width 0 draws nothing
    EXPECT_TRUE(b.DrawStretched(0xffffff, 1, 2, 16, 2, 0.5f));
    EXPECT_TRUE(b.DrawExt(0xffffff, 0, 0, 1, 1, 90, 1));
    // Two quads of six vertices; the refused draw of width 0 added none.
    ASSERT_EQ(Batch.count, 12);
    EXPECT_EQ(Batch.texture, GR_Texture_Get(b.GetTextureId()));
    // Stretched to 16 x 2 at (1, 2): scales 2 and 0.5; alpha 0.5 truncates to 127.
    EXPECT_FLOAT_EQ(Vertex(0).x, 1);
    EXPECT_FLOAT_EQ(Vertex(0).y, 2);
    EXPECT_FLOAT_EQ(Vertex(2).x, 17);
    EXPECT_FLOAT_EQ(Vertex(2).y, 4);
    EXPECT_EQ(Vertex(0).colour >> 24, 0x7Fu);
    // 90 degrees counter-clockwise: the top-right corner turns up above the pivot.
    EXPECT_NEAR(Vertex(6 + 1).x, 0, 1e-4);
    // The second quad starts at vertex 6, and its next vertex is the top-right corner. Unturned it
    // is at (8, 0); y grows downwards, so the turn takes it to (0, -8).
    EXPECT_NEAR(Vertex(6 + 1).y, -8, 1e-4);

    // Four corner colours over a 2 x 2 part, turned 90 degrees.
    GR_Batch_Reset();
    EXPECT_TRUE(
        b.DrawGeneral(1, 1, 2, 2, 10, 10, 1, 1, 90, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1));
    ASSERT_EQ(Batch.count, 6);
    // Vertex colours keep red in the low byte: 0x0000FF only gains its alpha, where a bitmap pixel
    // would have red and blue swapped.
    EXPECT_EQ(Vertex(0).colour, 0xFF0000FFu);
    EXPECT_NEAR(Vertex(1).x, 10, 1e-4);
    // The 2 x 2 part at (10, 10) has its top-right corner at (12, 10), which turns about (10, 10)
    // to (10, 8).
    EXPECT_NEAR(Vertex(1).y, 8, 1e-4);
}

TEST_F(BackgroundTest, SecondGenerationTileSetsAndDamagedRecords) {
    vtwriter::DataFile f;
    f.header.projectGeneration = 2;
    const int bg = f.AddImageBackground("bg_tiles", TwoColours());
    vtwriter::TileSetDesc tiles;
    tiles.tileCount = 2;
    tiles.framesPerTile = 2;
    tiles.columns = 2;
    // Two tiles of two frames each need four entries.
    tiles.tiles = {0, 1, 1, 0};
    f.backgrounds[static_cast<size_t>(bg)]->tileSet = tiles;
    const std::vector<uint8_t> bytes = f.Build();
    ASSERT_TRUE(Load(bytes)) << LoadGame_Error();
    const CBackground* b = Background_Data(bg);
    EXPECT_EQ(b->m_tileCount, 2);
    ASSERT_NE(b->m_tiles, nullptr);
    EXPECT_EQ(b->m_tiles[2], 1u);

    // A tile count whose table runs past the chunk, and a page entry outside
    // the file, are refused with the field named.
    const size_t record = vtwriter::ListRecord(bytes, "BGND", bg);
    std::vector<uint8_t> bad = bytes;
    vtwriter::WriteU32(bad, record + 48, 0x10000000);
    EXPECT_FALSE(Load(bad));
    EXPECT_NE(LoadGame_Error().find("background tile table"), std::string::npos)
        << LoadGame_Error();
    // Starts again from the good bytes, so the page entry is the only damage and the error must
    // name it.
    bad = bytes;
    vtwriter::SetOffsetOutOfRange(bad, record + 16);
    EXPECT_FALSE(Load(bad));
    EXPECT_NE(LoadGame_Error().find("background page entry"), std::string::npos)
        << LoadGame_Error();
    // A refused load leaves no backgrounds behind, not even those of the good load before it.
    EXPECT_EQ(Background_Count(), 0);
}

}  // namespace

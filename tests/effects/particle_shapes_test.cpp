// Particle shapes: the replacement images a data file carries among its
// embedded images, found by a name containing the shape's name, and looked
// up again by every load.
#include <gtest/gtest.h>

#include "engine/data/runner_load.h"
#include "engine/effects/particle_shapes.h"
#include "engine/graphics/page_entry.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

using ParticleShapesTest = LoaderTest;

TEST_F(ParticleShapesTest, ShapesTakeTheEmbeddedImagesNamedAfterThem) {
    vtwriter::DataFile f;
    const int page = f.AddTexture(vtwriter::SolidPng(8, 8, 1, 2, 3));
    const int disk = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 8, 8, int16_t(page)));
    const int snow = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 4, 2, int16_t(page)));
    f.embeddedImages = {{"game_pt_shape_disk", disk}, {"pt_shape_snow", snow}, {"debug", -1}};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    struct Case {
        int32_t shape;
        int width;  // 0: no replacement
    };
    for (const Case c :
         {Case{1, 8}, Case{13, 4}, Case{0, 0}, Case{12, 0}, Case{14, 0}, Case{-1, 0}}) {
        SCOPED_TRACE(c.shape);
        const ZKTPageEntry* e = Particle_ShapeReplacement(c.shape);
        EXPECT_EQ(e ? e->width : 0, c.width);
    }
    EXPECT_STREQ(Particle_ShapeName(10), "pt_shape_explosion");

    // A file without such images leaves no shape pointing into the old one.
    vtwriter::DataFile plain;
    ASSERT_TRUE(Load(plain.Build())) << LoadGame_Error();
    for (int32_t n = 0; n < kParticleShapeCount; ++n)
        EXPECT_EQ(Particle_ShapeReplacement(n), nullptr) << n;
}

}  // namespace

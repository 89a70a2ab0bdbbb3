// shd_game, as the catalogue packs it, compiles and links under the runner's
// GL 2.1 context (Mesa off-screen) with the attributes its source declares.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/shader.h"
#include "tests/common/build_paths.h"
#include "tests/common/graphics_fixture.h"

namespace {

std::string Source(const char* file) {
    std::ifstream in(std::string(vttest::SourceDir()) + "/assets/game/glsl/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using GameShaderTest = PixelTest;

TEST_F(GameShaderTest, TheGameShaderCompiles) {
    const std::string vertex = Source("shd_game.vsh"), fragment = Source("shd_game.fsh");
    ASSERT_FALSE(vertex.empty());
    std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    std::string error;
    EXPECT_GE(Shader_Create_Program(vertex, fragment, &error, &attributes), 0) << error;
}

}  // namespace

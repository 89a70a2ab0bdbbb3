// Game shaders ("SHDR"): a list of entry offsets (0 = empty slot). Entry
// words: 0 name; 1 type; 2, 3 first source pair; 4, 5 GLSL vertex and
// fragment source; 6-9 two more source pairs; 10 attribute count a; then a
// attribute name offsets. Absent sources are 0; only the GLSL pair is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct ShaderDesc {
    std::string name;
    uint32_t type = 2;
    std::optional<std::string> vertex;
    std::optional<std::string> fragment;
    std::vector<std::string> attributes;
};

Chunk ShadersChunk(std::vector<std::optional<ShaderDesc>> list);

}  // namespace vtwriter

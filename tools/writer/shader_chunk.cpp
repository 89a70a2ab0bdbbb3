/*
 * Turns a list of optional shader descriptions into a "SHDR" chunk written later, whose records
 * hold their texts as string references and end with the attribute names.
 */
#include "tools/writer/shader_chunk.h"

namespace vtwriter {

Chunk ShadersChunk(std::vector<std::optional<ShaderDesc>> list) {
    return Chunk{"SHDR", [list = std::move(list)](Context& c) {
                     WriteList(c, list, "shader", [&](const ShaderDesc& d, int) {
                         c.StrRef(d.name);
                         c.out.U32(d.type);
                         c.out.U32(0);
                         c.out.U32(0);
                         c.OptStrRef(d.vertex);
                         c.OptStrRef(d.fragment);
                         // These four zero words put the attribute count at byte 40 of the record.
                         for (int i = 0; i < 4; ++i) c.out.U32(0);
                         c.out.U32(static_cast<uint32_t>(d.attributes.size()));
                         for (const std::string& a : d.attributes) c.StrRef(a);
                     });
                 }};
}

}  // namespace vtwriter

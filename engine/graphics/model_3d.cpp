/*
 * Keeps 3D models as lists of typed commands with ten numbers each, in a table indexed by id.
 * Commands arrive one at a time or from text, and both ways pass through MakeCommand, so they are
 * stored alike. Files and buffers share one line layout and one parser. Drawing replays the
 * commands once into a recording for the texture argument, and later draws reuse that recording,
 * recolouring or rebuilding it when the draw colour or the texture behind the argument has
 * changed.
 */
#include "engine/graphics/model_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives_3d.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/support/buffer.h"

// The index into the slots is the model's id, and an empty pointer marks a free id.
CD3DModels D3DModels;

namespace {

// Which of the ten slots of a command type hold integers.
bool IsIntegerSlot(int32_t type, int slot) {
    // These slots must match the ones Replay reads as whole words: colours for the vertex kinds, a
    // flag and a count for cylinders and cones, a count for ellipsoids.
    switch (type) {
        case kModelVertexColour:
            return slot == 3;
        case kModelVertexTextureColour:
            return slot == 5;
        case kModelVertexNormalColour:
            return slot == 6;
        case kModelVertexNormalTextureColour:
            return slot == 8;
        case kModelCylinder:
        case kModelCone:
            return slot == 8 || slot == 9;
        case kModelEllipsoid:
            return slot == 8;
        default:
            return false;
    }
}

// Values beyond the tenth are dropped. The type is not checked; Replay passes over one it does not
// know.
D3DModelCommand MakeCommand(int32_t type, const double* values, size_t n) {
    D3DModelCommand c;
    c.type = type;
    for (size_t i = 0; i < n && i < 10; ++i) {
        const double v = values[i];
        if (!IsIntegerSlot(type, static_cast<int>(i))) {
            c.s[i] = static_cast<float>(v);
        } else if (!std::isfinite(v) || std::fabs(v) > 4294967295.0) {
            // NaN, infinities and numbers beyond 32 bits become 0, since the integer conversions
            // below could not represent some of them.
            c.s[i] = 0;
        } else {
            // Colours above 0x7FFFFFFF keep their bits as unsigned words do.
            c.s[i] = static_cast<double>(static_cast<int32_t>(static_cast<int64_t>(v)));
        }
    }
    return c;
}

}  // namespace

// [the table] ------------------------------------------------------------------

int32_t D3DModel_Create() {
    auto& slots = D3DModels.slots;
    // The lowest free id is reused, so with models 0 and 2 alive the next one gets 1. An id kept
    // after its model was destroyed may therefore name a different model later.
    size_t id = 0;
    while (id < slots.size() && slots[id]) ++id;
    if (id == slots.size()) slots.emplace_back();
    slots[id] = std::make_unique<D3DModel>();
    return static_cast<int32_t>(id);
}

// Null for an id out of range or free. The table keeps ownership; the pointer survives growth of
// the table, which moves the owners and not the models, but not the model's destruction.
D3DModel* D3DModel_Get(int32_t id) {
    const auto& slots = D3DModels.slots;
    if (id < 0 || static_cast<size_t>(id) >= slots.size()) return nullptr;
    return slots[static_cast<size_t>(id)].get();
}

void D3DModel_Destroy(int32_t id) {
    // The slot is emptied, not removed, so the other models keep their ids.
    if (D3DModel_Get(id)) D3DModels.slots[static_cast<size_t>(id)].reset();
}

void D3DModel_Clear(int32_t id) {
    if (D3DModel* m = D3DModel_Get(id)) {
        m->commands.clear();
        m->commands.shrink_to_fit();
        // The recordings were made from the commands just dropped, so they must go too, or drawing
        // would still show the old shape.
        m->recordings.clear();
    }
}

void D3DModel_FreeAll() {
    // The slots themselves go as well, so the next model created gets id 0.
    D3DModels.slots.clear();
}

bool D3DModel_Add(int32_t id, int32_t type, std::initializer_list<double> values) {
    D3DModel* m = D3DModel_Get(id);
    if (!m) return false;
    m->commands.push_back(MakeCommand(type, values.begin(), values.size()));
    return true;
}

// [text] -----------------------------------------------------------------------

namespace {

// D3DModel_FromText compares the first line with the text "100", so the two have to change
// together.
constexpr int32_t kModelVersion = 100;

// One command line in the file's or the buffer's layout.
std::string CommandLine(const D3DModelCommand& c, bool padded) {
    // Large enough for single-precision values: ten numbers take up to 46 characters each with
    // their space, sign and four decimals, and the type up to 11, making 471.
    char line[512];
    int n = std::snprintf(line, sizeof line, "%d", c.type);
    for (double v : c.s)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n),
                           padded ? " %10.4f" : " %.4f", v);
    return std::string(line, static_cast<size_t>(n)) + "\n";
}

// The lines of a text: separators are line feed, carriage return and zero
// bytes; runs of them count as one.
std::vector<std::string> Lines(const char* text, size_t length) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < length) {
        while (i < length && (text[i] == '\n' || text[i] == '\r' || text[i] == '\0')) ++i;
        const size_t start = i;
        while (i < length && text[i] != '\n' && text[i] != '\r' && text[i] != '\0') ++i;
        // Without this test, separators at the end of the text would add an empty line.
        if (i > start) lines.emplace_back(text + start, i - start);
    }
    return lines;
}

}  // namespace

std::string D3DModel_ToText(const D3DModel& model) {
    std::string text =
        std::to_string(kModelVersion) + "\n" + std::to_string(model.commands.size()) + "\n";
    for (const D3DModelCommand& c : model.commands) text += CommandLine(c, true);
    return text;
}

bool D3DModel_FromText(int32_t id, const char* text, size_t length) {
    D3DModel* m = D3DModel_Get(id);
    if (!m) return false;
    // The old commands go before the text is checked, so a text that is refused leaves the model
    // empty.
    D3DModel_Clear(id);
    // A null text is treated as one of length 0, which has no lines and is refused below.
    const std::vector<std::string> lines = Lines(text, text ? length : 0);
    if (lines.empty() || lines[0] != "100") return false;
    // A missing or unreadable count gives 0: the model stays empty, yet the load succeeds.
    const long count = lines.size() > 1 ? std::atol(lines[1].c_str()) : 0;
    // The count is a bound only: the commands are the lines the text really
    // holds, so a file shorter than its count loads what it has, and nothing
    // is sized from the number. A short line keeps 0 for its missing numbers.
    const size_t available = lines.size() > 2 ? lines.size() - 2 : 0;
    // A count of 5 over three command lines loads 3, and a count of 2 loads the first two. A
    // negative count loads none and is not cast to a huge size.
    const size_t n = count > 0 ? std::min(static_cast<size_t>(count), available) : 0;
    for (size_t k = 0; k < n; ++k) {
        int type = 0;
        float v[10] = {};
        std::sscanf(lines[k + 2].c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &type, &v[0], &v[1],
                    &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
        double d[10];
        for (int i = 0; i < 10; ++i) d[i] = v[i];
        m->commands.push_back(MakeCommand(type, d, 10));
    }
    return true;
}

bool D3DModel_SaveFile(int32_t id, const char* path) {
    const D3DModel* m = D3DModel_Get(id);
    if (!m || !path) return false;
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const std::string text = D3DModel_ToText(*m);
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered text may reach the disk no sooner than the close, so its result counts too. The
    // close comes first in the test so that it happens even after a failed write.
    return std::fclose(f) == 0 && ok;
}

bool D3DModel_LoadFile(int32_t id, const char* path) {
    if (!D3DModel_Get(id)) return false;
    // Clearing comes before the file is opened, so a missing file leaves an empty model and not
    // the previous one.
    D3DModel_Clear(id);
    if (!path) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return D3DModel_FromText(id, text.data(), text.size());
}

bool D3DModel_SaveBuffer(int32_t id, IBuffer* buffer) {
    const D3DModel* m = D3DModel_Get(id);
    if (!m || !buffer) return false;
    buffer->WriteString((std::to_string(kModelVersion) + "\n").c_str());
    buffer->WriteString((std::to_string(m->commands.size()) + "\n").c_str());
    for (const D3DModelCommand& c : m->commands) buffer->WriteString(CommandLine(c, false).c_str());
    // Rewinds the buffer so that whoever reads it next starts at the version line.
    buffer->Seek(buffer_seek_start, 0);
    return true;
}

bool D3DModel_LoadBuffer(int32_t id, IBuffer* buffer) {
    if (!D3DModel_Get(id)) return false;
    D3DModel_Clear(id);
    if (!buffer || !buffer->m_pData) return false;
    // Reads from the start of the data whatever the buffer's position, up to the used size; a
    // negative size counts as 0.
    return D3DModel_FromText(id, reinterpret_cast<const char*>(buffer->m_pData),
                             static_cast<size_t>(std::max(buffer->m_UsedSize, 0)));
}

// [drawing] --------------------------------------------------------------------

namespace {

// True for commands that carry no colour of their own. The range test relies on the shapes lying
// together in the enum from block to floor.
bool TakesDrawColour(int32_t type) {
    switch (type) {
        case kModelVertex:
        case kModelVertexTexture:
        case kModelVertexNormal:
        case kModelVertexNormalTexture:
            return true;
        default:
            return type >= kModelBlock && type <= kModelFloor;
    }
}

void Replay(const D3DModelCommand& c, int64_t texture) {
    auto f = [&c](int i) { return static_cast<float>(c.s[i]); };
    // Goes through a signed word because converting a negative double straight to unsigned is
    // undefined, and colours from 0x80000000 up are stored as negatives.
    auto u = [&c](int i) { return static_cast<uint32_t>(static_cast<int32_t>(c.s[i])); };
    switch (c.type) {
        case kModelBegin:
            // The primitive kind sits in a slot stored as a float, so it is rounded to the nearest
            // integer.
            GR_3D_Primitive_Begin(static_cast<int32_t>(std::lrint(c.s[0])), texture);
            break;
        case kModelEnd:
            GR_3D_Primitive_End();
            break;
        case kModelVertex:
            GR_3D_Vertex(f(0), f(1), f(2));
            break;
        case kModelVertexColour:
            GR_3D_Vertex_Colour(f(0), f(1), f(2), u(3), f(4));
            break;
        case kModelVertexTexture:
            GR_3D_Vertex_Texture(f(0), f(1), f(2), f(3), f(4));
            break;
        case kModelVertexTextureColour:
            GR_3D_Vertex_Texture_Colour(f(0), f(1), f(2), f(3), f(4), u(5), f(6));
            break;
        case kModelVertexNormal:
            GR_3D_Vertex_Normal(f(0), f(1), f(2), f(3), f(4), f(5));
            break;
        case kModelVertexNormalColour:
            GR_3D_Vertex_Normal_Colour(f(0), f(1), f(2), f(3), f(4), f(5), u(6), f(7));
            break;
        case kModelVertexNormalTexture:
            GR_3D_Vertex_Normal_Texture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case kModelVertexNormalTextureColour:
            GR_3D_Vertex_Normal_Texture_Colour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), u(8),
                                               f(9));
            break;
        case kModelBlock:
            GR_3D_Draw_Block(texture, f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case kModelCylinder:
            // Just the low byte of the flag counts, so 256 reads as false.
            GR_3D_Draw_Cylinder(texture, (u(8) & 0xFF) != 0, static_cast<int32_t>(u(9)), f(0), f(1),
                                f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case kModelCone:
            GR_3D_Draw_Cone(texture, (u(8) & 0xFF) != 0, static_cast<int32_t>(u(9)), f(0), f(1),
                            f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case kModelEllipsoid:
            GR_3D_Draw_Ellipsoid(texture, static_cast<int32_t>(u(8)), f(0), f(1), f(2), f(3), f(4),
                                 f(5), f(6), f(7));
            break;
        case kModelWall:
            GR_3D_Draw_Wall(texture, f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case kModelFloor:
            GR_3D_Draw_Floor(texture, f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        default:
            break;
    }
}

// The texture a texture argument draws with now (null for none): a handle's,
// or the page of a texture value's entry.
GLTexture* TextureOf(int64_t texture) {
    const CTextureRef ref = GR_TextureValue_Resolve(texture);
    if (ref.kind != TextureValueKind::Handle && ref.kind != TextureValueKind::Entry) return nullptr;
    return GR_Texture_Get(ref.handle);
}

}  // namespace

void D3DModel_Draw(int32_t id, int64_t texture, float x, float y, float z) {
    D3DModel* m = D3DModel_Get(id);
    if (!m) return;
    // Clearing the lowest bit keeps the key from being 1, the mark for a recording that took
    // nothing from the draw colour. Colours that differ in that bit alone, such as 0xFFFFFF and
    // 0xFFFFFE, share a key.
    const uint32_t drawKey = DrawColour.colour & ~1u;
    for (auto it = m->recordings.begin(); it != m->recordings.end(); ++it) {
        GraphicsRecorder* r = it->get();
        if (r->textureKey != texture) continue;
        // A recording stays valid while the argument still draws with the
        // texture it was made with: a freed handle or a value gone stale
        // needs a new one.
        if (TextureOf(texture) == r->texture) {
            // A recording marked 1 looks the same under any draw colour; others are recoloured
            // when the colour has changed, which avoids replaying the commands.
            if (r->colourKey != 1 && r->colourKey != drawKey)
                GraphicsRecorder_Recolour(r, DrawColour.colour);
            GraphicsRecorder_Draw(r, x, y, z);
            return;
        }
        // Erasing invalidates the iterator, so the loop has to end here. No second match is lost,
        // since a new recording is added after the old one for its key is gone.
        m->recordings.erase(it);
        break;
    }
    auto recording = std::make_unique<GraphicsRecorder>();
    GraphicsRecorder* r = recording.get();
    r->textureKey = texture;
    r->texture = TextureOf(texture);
    r->colourKey = drawKey;
    // Moving the owner into the list leaves the recording where it is, so r stays valid.
    m->recordings.push_back(std::move(recording));
    // The primitive calls made by Replay go to this recording until the pointer is cleared; left
    // set, it would catch later drawing that has nothing to do with the model.
    Primitive3D.recording = r;
    bool tookColour = false;
    for (const D3DModelCommand& c : m->commands) {
        Replay(c, texture);
        tookColour = tookColour || TakesDrawColour(c.type);
    }
    Primitive3D.recording = nullptr;
    // The colour key can be settled here at the earliest, once the whole command list has been
    // looked at.
    if (!tookColour) r->colourKey = 1;
    GraphicsRecorder_Draw(r, x, y, z);
}

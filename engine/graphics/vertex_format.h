// Vertex formats scripts describe with the vertex format built-ins: elements
// in order of addition, each with a type, a usage and a bit; the batcher and
// the program selection read a format's stride and elements. Ids are
// 0x1000000 | serial, which tells them from the fixed layouts 16, 24 and 36.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/video/gl_functions.h"

constexpr uint32_t kVertexFormatIdBit = 0x1000000;

// Element types: 1..4 float1..float4, 5 colour, 6 ubyte4. Usages: 1
// position, 2 colour, 3 normal, 4 texture coordinate, 5..14 custom.
enum VertexUsage : int32_t {
    kUsagePosition = 1,
    kUsageColour = 2,
    kUsageNormal = 3,
    kUsageTexcoord = 4,
};

struct VertexElement {
    int32_t offset = 0;
    int32_t type = 0;
    int32_t usage = 0;
    uint32_t bit = 0;
    // GL description, made when the format is closed.
    GLenum glType = GL_FLOAT;
    int32_t components = 0;
    bool normalised = false;
    int32_t usageIndex = 0;
};

struct ZKVertexFormat {
    uint32_t id = 0;
    std::vector<VertexElement> elements;
    int32_t stride = 0;
    uint32_t elementMask = 0;
    uint32_t usageMask = 0;
};

struct CVertexFormats {
    std::map<uint32_t, std::unique_ptr<ZKVertexFormat>> formats;
    const ZKVertexFormat* cache = nullptr;
    uint32_t nextSerial = 0;
    // The format being built and the next element bit.
    std::unique_ptr<ZKVertexFormat> building;
    uint32_t nextBit = 1;
};
extern CVertexFormats VertexFormats;

// Size in bytes of an element type; 0 for an unknown type.
int32_t VertexFormat_TypeSize(int32_t type);
const ZKVertexFormat* VertexFormat_Find(uint32_t id);
void VertexFormat_Add_Element(ZKVertexFormat* format, int32_t type, int32_t usage, uint32_t bit);
// Closes the format being built: gives it the next id and its GL description.
uint32_t VertexFormat_Finish();
void VertexFormat_Delete(uint32_t id);
void VertexFormat_Free_All();

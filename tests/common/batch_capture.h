// What the batcher draws, captured at each flush: the primitive kind, the
// vertex stride and every vertex's position, colour and texture coordinates.
#pragma once

#include <cstdint>
#include <vector>

struct GLTexture;

struct CapturedVertex {
    float x, y;
    uint32_t colour;
    float u, v;  // 0 for 16-byte vertices
};

struct CapturedDraw {
    int32_t kind = 0;
    int32_t stride = 0;
    const GLTexture* texture = nullptr;
    std::vector<CapturedVertex> vertices;
};

// Watches the batcher while it lives; Take flushes and hands over what was
// drawn since the last Take.
class BatchCapture {
public:
    BatchCapture();
    ~BatchCapture();
    BatchCapture(const BatchCapture&) = delete;
    BatchCapture& operator=(const BatchCapture&) = delete;
    std::vector<CapturedDraw> Take();
};

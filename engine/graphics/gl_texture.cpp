// GL texture objects: the texture record, page data, creation, upload and
// mips, release and read-back, the white texture. The stages that bind them
// are in gl_texture_stages.cpp, the render-target stack in gl_target_stack.cpp.
// Sections: [page data] [creation] [upload and mips] [release and read-back]
// [white texture] [reset]
#include "engine/graphics/gl_texture.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/alpha_test_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/image_limits.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/pvrtc.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"

// Never destroyed, as the texture table: a texture released during static
// destruction (after an exit without the game's shutdown) still finds its list.
CGLTextures& GLTextures = *new CGLTextures;

// [page data] -----------------------------------------------------------------

namespace {

enum class PageKind { None, Png, Raw, Pvr, Other };

uint32_t Word(const uint8_t* data, size_t index) {
    const uint8_t* p = data + index * 4;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

constexpr uint32_t kPngTag = 0x474E5089;
constexpr uint32_t kRawTag = 0x20574152;
constexpr uint32_t kPvrTag = 0x21525650;
// The legacy PowerVR header: 13 words (header length, height, width, mipmap
// count, flags, data length, bits per pixel, four masks, the tag, surface
// count). The data is PVRTC at 2 bits per pixel when word 6 says 2, else at 4.
constexpr size_t kPvrHeaderWords = 13;
constexpr uint32_t kPvrBitsPerPixelWord = 6;

PageKind KindOf(const uint8_t* data, size_t size) {
    if (!data || size == 0) return PageKind::None;
    if (size >= 4 && Word(data, 0) == kPngTag) return PageKind::Png;
    if (size >= 16 && Word(data, 0) == kRawTag) return PageKind::Raw;
    if (size >= kPvrHeaderWords * 4 && Word(data, 11) == kPvrTag) return PageKind::Pvr;
    return PageKind::Other;
}

// The PVRTC layout of a PVR page and the position of its first block; false
// when the header does not describe data that lies inside the page.
bool PvrLayout(const uint8_t* data, size_t size, int32_t* width, int32_t* height, bool* twoBpp,
               size_t* offset) {
    const uint32_t headerSize = Word(data, 0);
    if (headerSize < kPvrHeaderWords * 4 || headerSize > size) return false;
    *height = static_cast<int32_t>(Word(data, 1));
    *width = static_cast<int32_t>(Word(data, 2));
    *twoBpp = Word(data, kPvrBitsPerPixelWord) == 2;
    *offset = headerSize;
    const size_t need = PVRTC_DataSize(*twoBpp, *width, *height);
    return need != 0 && need <= size - headerSize;
}

bool IsPowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

int32_t RoundUpPowerOfTwo(int32_t v, int32_t cap) {
    int32_t p = 1;
    while (p < v && p < cap) p <<= 1;
    return std::min(p, cap);
}

void MarkNpot(GLTexture* t) {
    if (!IsPowerOfTwo(t->width) || !IsPowerOfTwo(t->height))
        t->flags |= kGLTexNpot;
    else
        t->flags &= ~kGLTexNpot;
}

GLTexture* Link(std::unique_ptr<GLTexture> t) {
    GLTextures.list.push_back(std::move(t));
    return GLTextures.list.back().get();
}

void DeleteGL(GLTexture* t) {
    if (t->name) vtgl::DeleteTextures(1, &t->name);
    t->samplerEpoch = 0;
    if (t->framebuffer) vtgl::DeleteFramebuffers(1, &t->framebuffer);
    if (t->depthBuffer) vtgl::DeleteRenderbuffers(1, &t->depthBuffer);
    if (t->stencilBuffer) vtgl::DeleteRenderbuffers(1, &t->stencilBuffer);
    t->name = t->framebuffer = t->depthBuffer = t->stencilBuffer = 0;
    t->flags &= ~kGLTexMipmapped;
    for (GLTexture*& b : GLTextures.bound)
        if (b == t) b = nullptr;
}

// What a new target starts with: transparent black, depth 1, stencil 0, over
// the whole texture. The target's framebuffer is bound.
void ClearBoundTarget(const GLTexture* t) {
    vtgl::Viewport(0, 0, t->width, t->height);
    vtgl::Scissor(0, 0, t->width, t->height);
    vtgl::ClearColor(0, 0, 0, 0);
    vtgl::ClearDepth(1.0);
    vtgl::Disable(GL_SCISSOR_TEST);
    vtgl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    vtgl::Enable(GL_SCISSOR_TEST);
    GR_GL_Restore_Viewport();
}

void BuildFramebuffer(GLTexture* t) {
    vtgl::BindTexture(GL_TEXTURE_2D, t->name);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    vtgl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t->samplerEpoch = 0;  // set here, not by a stage
    vtgl::GenFramebuffers(1, &t->framebuffer);
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    vtgl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name, 0);
    if (t->depth) {
        vtgl::GenRenderbuffers(1, &t->depthBuffer);
        vtgl::BindRenderbuffer(GL_RENDERBUFFER, t->depthBuffer);
        if (GLCaps.packedDepthStencil) {
            vtgl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t->width, t->height);
            vtgl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT,
                                          GL_RENDERBUFFER, t->depthBuffer);
        } else {
            vtgl::RenderbufferStorage(GL_RENDERBUFFER,
                                      GLCaps.depth24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16,
                                      t->width, t->height);
            vtgl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                          t->depthBuffer);
            if (GLCaps.stencil8) {
                vtgl::GenRenderbuffers(1, &t->stencilBuffer);
                vtgl::BindRenderbuffer(GL_RENDERBUFFER, t->stencilBuffer);
                vtgl::RenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, t->width, t->height);
                vtgl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_RENDERBUFFER, t->stencilBuffer);
                DebugConsole.Output("StencilID: %d\n", static_cast<int>(t->stencilBuffer));
            }
        }
        vtgl::BindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    ClearBoundTarget(t);
    const GLenum status = vtgl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        DebugConsole.Output("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%d)\n", status,
                            static_cast<int>(status));
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, GLTextures.currentFramebuffer);
}

void AllocateTarget(GLTexture* t) {
    t->flags &= ~kGLTexOpaque;  // drawn into
    t->alphaFloor = 0;
    vtgl::GenTextures(1, &t->name);
    t->samplerEpoch = 0;  // a new object holds GL's defaults
    vtgl::BindTexture(GL_TEXTURE_2D, t->name);
    // Eight bits a channel in the byte order BGRA, the window's own on the
    // software rasteriser: the unsized format lets the driver keep the order
    // it is given, so the window's copy of a surface is a copy of rows.
    vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
    MarkNpot(t);
    BuildFramebuffer(t);
}

}  // namespace

// [creation] ------------------------------------------------------------------

namespace {

// clearPixels false leaves a plain texture's block unspecified, for the
// makers that write all of it at once (WritePixels).
GLTexture* CreateTexture(int32_t width, int32_t height, int32_t value, uint32_t flags,
                         int32_t format, bool clearPixels) {
    auto t = std::make_unique<GLTexture>();
    t->value = value;
    t->format = format;
    if (width <= 0 || height <= 0) return Link(std::move(t));
    if (!Image_SizeAllowed(width, height)) return nullptr;
    if (GLCaps.npot) {
        t->width = std::min(width, GLCaps.maxTextureSize);
        t->height = std::min(height, GLCaps.maxTextureSize);
    } else {
        t->width = RoundUpPowerOfTwo(width, GLCaps.maxTextureSize);
        t->height = RoundUpPowerOfTwo(height, GLCaps.maxTextureSize);
    }
    if (GraphicsDevice.initialised) GR_GL_Bind_White_Texture();
    GLTexture* raw = Link(std::move(t));
    if (flags & kGLCreateRenderTarget) {
        raw->renderTarget = true;
        raw->depth = (flags & kGLCreateDepth) != 0;
        GR_GL_Setup_Target_Stack();
        AllocateTarget(raw);
    } else if (clearPixels) {
        raw->pixels.assign(static_cast<size_t>(raw->width) * raw->height * 4, 0);
    } else {
        raw->pixels.resize(static_cast<size_t>(raw->width) * raw->height * 4);
    }
    return raw;
}

// Rows of width RGBA pixels, one after another; none for a null block.
GLTextureRowWriter CopyRows(const uint8_t* pixels, int32_t width) {
    if (!pixels) return {};
    const size_t rowBytes = static_cast<size_t>(std::max(width, 0)) * 4;
    return [pixels, rowBytes](int32_t y, uint8_t* row) {
        std::memcpy(row, pixels + static_cast<size_t>(y) * rowBytes, rowBytes);
    };
}

// Fills the block with a width x height picture whose rows write gives,
// clearing first only when the picture leaves part of a larger texture
// uncovered, then drops the GL object and uploads again. False (nothing
// changed) without a writer or for a picture larger than the texture.
bool WritePixels(GLTexture* t, int32_t width, int32_t height, const GLTextureRowWriter& write) {
    if (!t || !write || width <= 0 || height <= 0 || t->renderTarget) return false;
    if (t->width == 0 || width > t->width || height > t->height) return false;
    if (width < t->width || height < t->height) std::fill(t->pixels.begin(), t->pixels.end(), 0);
    for (int32_t y = 0; y < height; ++y)
        write(y, t->pixels.data() + static_cast<size_t>(y) * t->width * 4);
    if (t->name) {
        vtgl::DeleteTextures(1, &t->name);
        t->name = 0;
        t->samplerEpoch = 0;
        for (GLTexture*& b : GLTextures.bound)
            if (b == t) b = nullptr;
    }
    if (GraphicsDevice.initialised) GLTexture_EnsureUploaded(t, true, -1);
    return true;
}

}  // namespace

GLTexture* GLTexture_Create(int32_t width, int32_t height, int32_t value, uint32_t flags,
                            int32_t format) {
    return CreateTexture(width, height, value, flags, format, true);
}

bool GLTexture_ClearTarget(GLTexture* t) {
    if (!t || !t->renderTarget || !t->name || !t->framebuffer) return false;
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    ClearBoundTarget(t);
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, GLTextures.currentFramebuffer);
    // Its sampler parameters are sent again at its next use, as a new
    // texture's are.
    t->samplerEpoch = 0;
    return true;
}

GLTexture* GLTexture_CreateFromData(const uint8_t* data, size_t size, GLTextureDesc* desc,
                                    int32_t format, bool scalable) {
    int32_t w = 0, h = 0;
    int32_t fmt = format;
    switch (KindOf(data, size)) {
        case PageKind::Png:
            if (!PNG_ReadSize(data, size, &w, &h)) return nullptr;
            break;
        case PageKind::Raw: {
            w = static_cast<int32_t>(Word(data, 1));
            h = static_cast<int32_t>(Word(data, 2));
            fmt = Word(data, 3) == 1 ? kGLFormatRGBA4444 : kGLFormatRGBA8888;
            const uint64_t texel = fmt == kGLFormatRGBA4444 ? 2 : 4;
            if (!Image_SizeAllowed(w, h) ||
                16 + uint64_t(static_cast<uint32_t>(w)) * static_cast<uint32_t>(h) * texel > size) {
                ReleaseConsole.Output("Texture page of %d x %d does not match its %zu bytes\n", w,
                                      h, size);
                return nullptr;
            }
            break;
        }
        case PageKind::Pvr: {
            bool two = false;
            size_t offset = 0;
            if (!PvrLayout(data, size, &w, &h, &two, &offset)) {
                ReleaseConsole.Output("Texture page in PVR form does not match its %zu bytes\n",
                                      size);
                return nullptr;
            }
            fmt = kGLFormatRGBA8888;
            break;
        }
        default:
            ReleaseConsole.Output("Texture page data of %zu bytes is not an image\n", size);
            return nullptr;
    }
    auto t = std::make_unique<GLTexture>();
    t->pageData = data;
    t->pageSize = size;
    t->format = fmt;
    t->width = w;
    t->height = h;
    if (!scalable) t->flags |= kGLTexFullSize;
    if (desc) *desc = GLTextureDesc{w, h, fmt == kGLFormatRGBA8888 ? 32 : 16, fmt};
    return Link(std::move(t));
}

GLTexture* GLTexture_CreateFromRows(int32_t width, int32_t height, GLTextureDesc* desc,
                                    const GLTextureRowWriter& write) {
    GLTexture* t = CreateTexture(width, height, 0, 0, kGLFormatRGBA8888, false);
    if (!t) return nullptr;
    if (!WritePixels(t, width, height, write)) {
        GLTexture_Free(t);
        return nullptr;
    }
    if (desc) *desc = GLTextureDesc{t->width, t->height, 32, kGLFormatRGBA8888};
    return t;
}

GLTexture* GLTexture_CreateFromRGBA(const uint8_t* pixels, int32_t width, int32_t height,
                                    GLTextureDesc* desc) {
    return GLTexture_CreateFromRows(width, height, desc, CopyRows(pixels, width));
}

bool GLTexture_SetPixels(GLTexture* t, int32_t width, int32_t height, const uint8_t* pixels) {
    return WritePixels(t, width, height, CopyRows(pixels, width));
}

bool GLTexture_UpdateRect(GLTexture* t, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!t || t->pixels.empty()) return false;
    if (!t->name) return true;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min<int64_t>(int64_t{x} + width, t->width);
    const int32_t y1 = std::min<int64_t>(int64_t{y} + height, t->height);
    if (x1 <= x0 || y1 <= y0) return true;
    std::vector<uint8_t> block(static_cast<size_t>(x1 - x0) * (y1 - y0) * 4);
    for (int32_t r = y0; r < y1; ++r)
        std::memcpy(block.data() + static_cast<size_t>(r - y0) * (x1 - x0) * 4,
                    t->pixels.data() + (static_cast<size_t>(r) * t->width + x0) * 4,
                    static_cast<size_t>(x1 - x0) * 4);
    // Only the base level is rewritten: a mipmapped texture's levels keep
    // what they were made from, so it stays opaque only if that was too.
    // One pass gives both: the block is opaque when its least alpha is 255.
    const uint8_t blockFloor = GR_Texels_Alpha_Floor(block.data(), x1 - x0, y1 - y0);
    if (blockFloor != 0xFF) t->flags &= ~kGLTexOpaque;
    t->alphaFloor = std::min(t->alphaFloor, blockFloor);
    GR_GL_Bind_White_Texture();
    vtgl::BindTexture(GL_TEXTURE_2D, t->name);
    vtgl::TexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                        block.data());
    return true;
}

// [upload and mips] -----------------------------------------------------------

namespace {

// Each level halves the sides (a side of 1 stays 1); each texel is the floor
// of the average of the 2 x 2 block (or pair) below it. No base: the levels
// are given their sizes only.
void UploadMips(const uint8_t* base, int32_t w, int32_t h) {
    std::vector<uint8_t> src, dst;
    if (base) src.assign(base, base + static_cast<size_t>(w) * h * 4);
    int32_t level = 0;
    while (w > 1 || h > 1) {
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        if (!base) {
            vtgl::TexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                             nullptr);
            w = nw;
            h = nh;
            continue;
        }
        dst.assign(static_cast<size_t>(nw) * nh * 4, 0);
        for (int32_t y = 0; y < nh; ++y) {
            for (int32_t x = 0; x < nw; ++x) {
                const int32_t sx0 = std::min(2 * x, w - 1), sx1 = w > 1 ? 2 * x + 1 : sx0;
                const int32_t sy0 = std::min(2 * y, h - 1), sy1 = h > 1 ? 2 * y + 1 : sy0;
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int32_t sx, int32_t sy) {
                        return uint32_t{src[(static_cast<size_t>(sy) * w + sx) * 4 + c]};
                    };
                    uint32_t sum;
                    if (w > 1 && h > 1)
                        sum = (at(sx0, sy0) + at(sx1, sy0) + at(sx0, sy1) + at(sx1, sy1)) / 4;
                    else
                        sum = (at(sx0, sy0) + at(sx1, sy1)) / 2;
                    dst[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>(sum);
                }
            }
        }
        ++level;
        vtgl::TexImage2D(GL_TEXTURE_2D, level, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         dst.data());
        src.swap(dst);
        w = nw;
        h = nh;
    }
}

bool WantsMips(const GLTexture* t, int32_t mode) {
    return mode == 1 || (mode == 2 && (t->flags & kGLTexWantsMips));
}

void UploadRGBA(GLTexture* t, const uint8_t* rgba, int32_t w, int32_t h, int32_t mode) {
    vtgl::GenTextures(1, &t->name);
    t->samplerEpoch = 0;  // a new object holds GL's defaults
    vtgl::BindTexture(GL_TEXTURE_2D, t->name);
    vtgl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    t->flags |= kGLTexFromData;
    if (rgba && t->pageData && GLTextures.pageUploaded) GLTextures.pageUploaded(t, rgba, w, h);
    // The levels average texels of the base, so they are opaque with it.
    // One pass gives both: the texels are opaque when their least alpha is 255.
    t->alphaFloor = GR_Texels_Alpha_Floor(rgba, w, h);
    if (t->alphaFloor == 0xFF)
        t->flags |= kGLTexOpaque;
    else
        t->flags &= ~kGLTexOpaque;
    if (WantsMips(t, mode)) {
        UploadMips(rgba, w, h);
        t->flags |= kGLTexMipmapped;
    } else {
        t->flags &= ~kGLTexMipmapped;
    }
}

}  // namespace

bool GLTexture_EnsureUploaded(GLTexture* t, bool unbindFirst, int32_t mode) {
    if (!t) return false;
    const bool mipped = (t->flags & kGLTexMipmapped) != 0;
    const bool work =
        !t->name || (mode == 0 && mipped) ||
        (mode == 1 && (t->flags & kGLTexFromData) && !mipped && t->format != kGLFormatRGBA4444) ||
        (mode == 2 && (t->flags & kGLTexWantsMips) && !mipped && t->format != kGLFormatRGBA4444);
    if (!work) return true;
    if (t->renderTarget && t->name && !GLTextures.releasingSurfaces) return true;
    if (GLTextures.releasingSurfaces || !t->framebuffer) DeleteGL(t);
    if (unbindFirst) GR_GL_Bind_White_Texture();
    switch (KindOf(t->pageData, t->pageSize)) {
        case PageKind::Png: {
            DebugConsole.Output("Texture #3 %d,%d\n", t->width, t->height);
            int32_t w = 0, h = 0;
            const bool halve = (t->flags & kGLTexFullSize) == 0;
            if (GL_KeepsNoPixels()) {
                // Nothing would read the texels: the page keeps its size
                // and a name, and the decode waits for a real device.
                if (!PNG_DecodedSize(t->pageData, t->pageSize, &w, &h, halve)) {
                    DebugConsole.Output("LoadTextureFromPNG :: a PNG error occured\n");
                    return false;
                }
                t->width = w;
                t->height = h;
                UploadRGBA(t, nullptr, w, h, mode);
                t->format = kGLFormatRGBA8888;
                break;
            }
            const uint8_t* rgba = PNG_Decode(t->pageData, t->pageSize, &w, &h, halve);
            if (!rgba) {
                PNG_Free_Decoded();
                DebugConsole.Output("LoadTextureFromPNG :: a PNG error occured\n");
                return false;
            }
            t->width = w;
            t->height = h;
            UploadRGBA(t, rgba, w, h, mode);
            PNG_Free_Decoded();
            t->format = kGLFormatRGBA8888;
            break;
        }
        case PageKind::Raw: {
            const uint8_t* texels = t->pageData + 16;
            if (t->format == kGLFormatRGBA4444) {
                t->flags &= ~kGLTexOpaque;
                t->alphaFloor = 0;
                vtgl::GenTextures(1, &t->name);
                t->samplerEpoch = 0;
                vtgl::BindTexture(GL_TEXTURE_2D, t->name);
                vtgl::PixelStorei(GL_UNPACK_ALIGNMENT, 2);
                vtgl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t->width, t->height, 0, GL_RGBA,
                                 GL_UNSIGNED_SHORT_4_4_4_4, texels);
                vtgl::PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            } else {
                UploadRGBA(t, texels, t->width, t->height, mode);
            }
            break;
        }
        case PageKind::Pvr: {
            int32_t w = 0, h = 0;
            bool two = false;
            size_t offset = 0;
            if (!PvrLayout(t->pageData, t->pageSize, &w, &h, &two, &offset)) return false;
            std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
            if (!PVRTC_Decompress(t->pageData + offset, t->pageSize - offset, two, w, h,
                                  rgba.data()))
                return false;
            UploadRGBA(t, rgba.data(), w, h, mode);
            break;
        }
        case PageKind::Other:
            DebugConsole.Output("FAILED\n");
            return false;
        case PageKind::None:
            DebugConsole.Output("Texture #1 %d,%d\n", t->width, t->height);
            if (t->width <= 0 || t->height <= 0) return false;
            if (!t->pixels.empty()) {
                DebugConsole.Output("Texture #2 %d,%d\n", t->width, t->height);
                UploadRGBA(t, t->pixels.data(), t->width, t->height, mode);
            } else {
                AllocateTarget(t);
            }
            break;
    }
    MarkNpot(t);
    return true;
}

// [release and read-back] -----------------------------------------------------

bool GLTexture_IsLive(const GLTexture* texture) {
    if (!texture) return false;
    for (const auto& t : GLTextures.list)
        if (t.get() == texture) return true;
    return false;
}

void GLTexture_Free(GLTexture* texture) {
    if (!texture) return;
    GR_Batch_Forget_Texture(texture);
    DeleteGL(texture);
    auto& list = GLTextures.list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == texture) {
            list.erase(it);
            return;
        }
    }
}

void GLTexture_ReleaseGL(GLTexture* t) {
    if (!t) return;
    if (t->framebuffer && !GLTextures.releasingSurfaces) return;
    DeleteGL(t);
}

const uint8_t* GLTexture_DecodePixels(const GLTexture* t, bool* decoded, int32_t* width,
                                      int32_t* height) {
    *decoded = false;
    if (!t) return nullptr;
    switch (KindOf(t->pageData, t->pageSize)) {
        case PageKind::None:
            if (t->pixels.empty()) return nullptr;
            *width = t->width;
            *height = t->height;
            return t->pixels.data();
        case PageKind::Png: {
            const uint8_t* rgba = PNG_Decode(t->pageData, t->pageSize, width, height, false);
            if (!rgba) {
                PNG_Free_Decoded();
                return nullptr;
            }
            *decoded = true;
            return rgba;
        }
        case PageKind::Raw:
            if (t->format != kGLFormatRGBA8888) return nullptr;
            *width = t->width;
            *height = t->height;
            return t->pageData + 16;
        case PageKind::Pvr:
            return nullptr;
        case PageKind::Other:
            DebugConsole.Output("FAILED\n");
            return nullptr;
    }
    return nullptr;
}

// [white texture] -------------------------------------------------------------

void GR_GL_Recreate_White_Texture() {
    GR_GL_Free_White_Texture();
    GLTexture* t = GLTexture_Create(16, 16, 1, 0, kGLFormatRGBA8888);
    if (!t) return;
    t->pixels.assign(16 * 16 * 4, 0xFF);
    GLTexture_EnsureUploaded(t, false, 0);
    DebugConsole.Output("finished(2)!!\n");
    GLTextures.white = t;
}

void GR_GL_Free_White_Texture() {
    if (GLTextures.white) GLTexture_Free(GLTextures.white);
    GLTextures.white = nullptr;
}

int32_t GR_GL_Get_Max_Texture_Size() {
    return GLCaps.maxTextureSize;
}

// [reset] ---------------------------------------------------------------------

void GR_GL_Textures_Reset() {
    CGLTextures& g = GLTextures;
    g.list.clear();
    g.white = nullptr;
    for (GLTexture*& b : g.bound) b = nullptr;
    g.activeStage = -1;
    g.depth = 0;
    g.stackReady = false;
    g.currentFramebuffer = 0;
    g.releasingSurfaces = false;
}

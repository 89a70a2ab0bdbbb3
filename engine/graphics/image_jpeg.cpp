// JPEG decoding through libjpeg (interface in image_jpeg_gif.h). libjpeg's
// errors long-jump back to the decoding function, which keeps no object with
// a destructor in its frame.
// jpeglib.h needs FILE and size_t declared first.
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "engine/graphics/image_jpeg_gif.h"
#include "engine/graphics/image_limits.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"

namespace {

// Turns a JPEG held in memory into a new RGBA block. JPEG_Decode keeps a JpegRead record and
// passes it to DecodeInto, which hooks the error manager and the memory source into libjpeg,
// checks the size in the header and then widens one scanline at a time into the pixel block. A
// plain false and a long jump both end in JPEG_Decode, which destroys the decompressor, frees the
// row and either returns or frees the pixels. The text left in the error manager becomes its
// console line.
struct ErrorManager {
    // Must stay the first member: OnError casts libjpeg's err pointer, which points here, back to
    // the whole ErrorManager.
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    // libjpeg does not expect error_exit to return. The text is formatted before the jump, while
    // cinfo still describes the error.
    longjmp(e->jump, 1);
}
void OnMessage(j_common_ptr, int) {}

void InitSource(j_decompress_ptr) {}
// The data is all there is: asking for more means the file is truncated,
// which refuses it rather than decoding a partial picture.
boolean FillInput(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}
void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    // FillInput does not return here, because its ERREXIT ends in the long jump, so the
    // subtraction below cannot wrap.
    if (static_cast<size_t>(count) > src->bytes_in_buffer) FillInput(cinfo);
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<size_t>(count);
}
void TermSource(j_decompress_ptr) {}

struct JpegRead {
    jpeg_decompress_struct cinfo;
    ErrorManager error;
    jpeg_source_mgr source;
    uint8_t* pixels = nullptr;
    uint8_t* row = nullptr;
    // Tells JPEG_Decode whether there is a decompressor to destroy after a failure.
    bool created = false;
};

void JPEG_Set_Memory_Source(JpegRead* r, const uint8_t* data, size_t length) {
    r->source.next_input_byte = data;
    r->source.bytes_in_buffer = length;
    r->source.init_source = InitSource;
    r->source.fill_input_buffer = FillInput;
    r->source.skip_input_data = SkipInput;
    r->source.resync_to_restart = jpeg_resync_to_restart;
    r->source.term_source = TermSource;
    r->cinfo.src = &r->source;
}

// Everything that outlives a jump lives in *r.
bool DecodeInto(JpegRead* r, const uint8_t* data, size_t length, int32_t* width, int32_t* height) {
    // jpeg_std_error fills in every handler, so the two replacements have to come after it.
    r->cinfo.err = jpeg_std_error(&r->error.base);
    r->error.base.error_exit = OnError;
    r->error.base.emit_message = OnMessage;
    r->error.message[0] = '\0';
    // Set before the first libjpeg call that can fail; an error in any later one resumes here with
    // 1 and answers false.
    if (setjmp(r->error.jump)) return false;
    jpeg_create_decompress(&r->cinfo);
    r->created = true;
    // Has to follow the creation, which clears cinfo and would wipe the src pointer.
    JPEG_Set_Memory_Source(r, data, length);
    int status;
    do {
        status = jpeg_read_header(&r->cinfo, TRUE);
    } while (status == JPEG_HEADER_TABLES_ONLY);
    if (status != JPEG_HEADER_OK) {
        std::strcpy(r->error.message, "no image");
        return false;
    }
    if (!Image_SizeAllowed(r->cinfo.image_width, r->cinfo.image_height)) {
        std::strcpy(r->error.message, "image size refused");
        return false;
    }
    // Before the library's own buffers (a progressive picture's coefficients
    // are all held at once) and ours are taken.
    if (!Image_WithinFileBound(int64_t{r->cinfo.image_width} * r->cinfo.image_height, length)) {
        std::strcpy(r->error.message, "image too large for its file");
        return false;
    }
    jpeg_start_decompress(&r->cinfo);
    const int32_t w = static_cast<int32_t>(r->cinfo.output_width);
    const int32_t h = static_cast<int32_t>(r->cinfo.output_height);
    // The output colour space is libjpeg's default: 1 component for greyscale, 3 for YCbCr or RGB,
    // 4 for CMYK or YCCK.
    const int components = r->cinfo.output_components;
    if (!Image_SizeAllowed(w, h) || components < 1 || components > 4 || components == 2) {
        std::strcpy(r->error.message, "unsupported output");
        return false;
    }
    // Both blocks go straight into *r so that the caller can still free them after a jump. At
    // width 100 with 3 components the row takes 300 bytes and each picture row 400.
    r->row = static_cast<uint8_t*>(VT_ALLOC(static_cast<size_t>(w) * components));
    r->pixels = static_cast<uint8_t*>(VT_ALLOC(static_cast<size_t>(w) * h * 4));
    if (!r->row || !r->pixels) {
        std::strcpy(r->error.message, "out of memory");
        return false;
    }
    while (r->cinfo.output_scanline < r->cinfo.output_height) {
        // Taken before the read, which advances output_scanline.
        const int32_t y = static_cast<int32_t>(r->cinfo.output_scanline);
        JSAMPROW rows[1] = {r->row};
        if (jpeg_read_scanlines(&r->cinfo, rows, 1) != 1) break;
        uint8_t* out = r->pixels + static_cast<size_t>(y) * w * 4;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = r->row + static_cast<size_t>(x) * components;
            if (components == 1) {
                out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = p[0];
                out[4 * x + 3] = 255;
            } else if (components == 3) {
                out[4 * x] = p[0];
                out[4 * x + 1] = p[1];
                out[4 * x + 2] = p[2];
                out[4 * x + 3] = 255;
            } else {
                std::memcpy(out + 4 * x, p, 4);
            }
        }
    }
    // Reads on to the end-of-image marker, so data cut off after the last row still fails through
    // FillInput.
    jpeg_finish_decompress(&r->cinfo);
    *width = w;
    *height = h;
    return true;
}

}  // namespace

uint8_t* JPEG_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height) {
    *width = *height = -1;
    if (!data || length == 0) {
        ReleaseConsole.Output("JPEG_Decode :: no data\n");
        return nullptr;
    }
    JpegRead r{};
    int32_t w = 0, h = 0;
    const bool ok = DecodeInto(&r, data, length, &w, &h);
    if (r.created) jpeg_destroy_decompress(&r.cinfo);
    VT_FREE(r.row);
    if (!ok) {
        VT_FREE(r.pixels);
        ReleaseConsole.Output("JPEG_Decode :: %s\n", r.error.message);
        return nullptr;
    }
    *width = w;
    *height = h;
    return r.pixels;
}

// This runner's embedded image table, made once on first use: simple shapes
// for the particle textures, a plain debug-overlay texture and a plain splash
// image (any images of the listed sizes serve; the texture layer reads them).
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/data/embedded_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutU32BE(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// White pixels whose alpha the shape function gives (0..1) at (x, y) in -1..1.
template <class Shape>
Bytes Raw(int w, int h, Shape alpha) {
    Bytes b = {'R', 'A', 'W', ' '};
    PutU32(b, static_cast<uint32_t>(w));
    PutU32(b, static_cast<uint32_t>(h));
    PutU32(b, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 0.5) / w * 2 - 1, fy = (y + 0.5) / h * 2 - 1;
            const double a = alpha(fx, fy, x, y);
            b.insert(b.end(),
                     {255, 255, 255,
                      static_cast<uint8_t>(std::lround(255 * std::fmin(1, std::fmax(0, a))))});
        }
    return b;
}

void PngChunk(Bytes& png, const char* type, const Bytes& data) {
    PutU32BE(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutU32BE(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An RGBA PNG of one colour.
Bytes SolidPng(int w, int h, const uint8_t rgba[4]) {
    Bytes row(1 + 4 * static_cast<size_t>(w));  // filter byte 0 (none), then the pixels
    for (int x = 0; x < w; ++x) std::memcpy(&row[1 + 4 * static_cast<size_t>(x)], rgba, 4);
    Bytes rows;
    rows.reserve(row.size() * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows.insert(rows.end(), row.begin(), row.end());
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 1);
    packed.resize(packedSize);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutU32BE(ihdr, static_cast<uint32_t>(w));
    PutU32BE(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", packed);
    PngChunk(png, "IEND", {});
    return png;
}

std::vector<Bytes> Entries() {
    auto r = [](double x, double y) { return std::sqrt(x * x + y * y); };
    std::vector<Bytes> e;
    e.push_back(Raw(64, 64, [](double, double, int, int) { return 1.0; }));
    e.push_back(
        Raw(64, 64, [](double, double, int x, int y) { return (x == 32 && y == 32) ? 1.0 : 0.0; }));
    e.push_back(
        Raw(64, 64, [&](double x, double y, int, int) { return r(x, y) < 0.9 ? 1.0 : 0.0; }));
    e.push_back(Raw(64, 64, [](double x, double y, int, int) {
        return std::fabs(x) < 0.8 && std::fabs(y) < 0.8;
    }));
    e.push_back(
        Raw(64, 64, [](double, double y, int, int) { return std::fabs(y) < 0.08 ? 1.0 : 0.0; }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        const double a = std::atan2(y, x);
        return r(x, y) < 0.35 + 0.55 * std::pow(std::fabs(std::cos(2.5 * a)), 8);
    }));
    e.push_back(Raw(
        64, 64, [&](double x, double y, int, int) { return std::fabs(r(x, y) - 0.85) < 0.06; }));
    e.push_back(
        Raw(64, 64, [&](double x, double y, int, int) { return std::fabs(r(x, y) - 0.7) < 0.2; }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) { return 1 - r(x, y); }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return std::pow(std::fmax(0, 1 - r(x, y)), 3);
    }));
    e.push_back(Raw(64, 64, [](double x, double y, int, int) {
        return std::fmax(0, 1 - 12 * std::fabs(x) - std::fabs(y)) +
               std::fmax(0, 1 - 12 * std::fabs(y) - std::fabs(x));
    }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return (1 - r(x, y)) * (0.6 + 0.4 * std::sin(17 * x) * std::cos(13 * y));
    }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return std::exp(-3 * r(x, y) * r(x, y)) - 0.05;
    }));
    e.push_back(Raw(64, 64, [&](double x, double y, int, int) {
        return 0.6 * std::exp(-2 * r(x, y) * r(x, y)) - 0.05;
    }));
    e.push_back(
        Raw(64, 64, [&](double x, double y, int, int) { return r(x, y) < 0.3 ? 1.0 : 0.0; }));
    e.push_back(Raw(256, 128, [](double, double, int, int) { return 1.0; }));
    const uint8_t white[4] = {255, 255, 255, 255};
    const uint8_t splash[4] = {16, 20, 24, 255};
    e.push_back(SolidPng(64, 64, white));
    e.push_back(SolidPng(1920, 1080, splash));
    return e;
}

// This runner's table, built by the first caller on any thread while the
// others wait.
struct RunnerTable {
    std::once_flag built;
    Bytes bytes;
};

}  // namespace

const uint8_t* EmbeddedImages_RunnerTable(size_t* size) {
    static RunnerTable table;
    std::call_once(table.built, [] {
        const std::vector<Bytes> entries = Entries();
        Bytes header;
        PutU32(header, static_cast<uint32_t>(entries.size()));
        size_t at = 4 + 8 * entries.size();
        Bytes body;
        for (const Bytes& e : entries) {
            PutU32(header, static_cast<uint32_t>(e.size()));
            PutU32(header, static_cast<uint32_t>(at + body.size()));
            body.insert(body.end(), e.begin(), e.end());
            while (body.size() % 4) body.push_back(0);
        }
        table.bytes = header;
        table.bytes.insert(table.bytes.end(), body.begin(), body.end());
    });
    if (size) *size = table.bytes.size();
    return table.bytes.data();
}

void EmbeddedImages_InitRunnerTable() {
    size_t size = 0;
    const uint8_t* table = EmbeddedImages_RunnerTable(&size);
    EmbeddedImages_Init(table, size);
}

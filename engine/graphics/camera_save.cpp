// The camera block of a saved game: s32 entry count; per entry s32 1 and a
// camera record, or s32 0 for an empty slot. Record: s32 id; projection,
// view, view-projection, inverse projection, inverse view and inverse
// view-projection (16 f32 each, row-major); f32 view x, y, width, height,
// speed x, y, border x, y, angle; s32 target, begin, end and update script;
// s32 is-2D and dirty flags.
//
// Reading parses the whole block first: a block that ends early or counts
// more entries than its bytes can hold leaves the table as it was.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/graphics/camera.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/buffer.h"

namespace {

constexpr int32_t kTypeS32 = 6, kTypeF32 = 8;

struct Writer {
    IBuffer* b;
    void I(int32_t v) {
        const RValue r = RValue::Real(v);
        b->Write(kTypeS32, &r);
    }
    void F(float v) {
        const RValue r = RValue::Real(v);
        b->Write(kTypeF32, &r);
    }
    void M(const float m[16]) {
        for (int i = 0; i < 16; ++i) F(m[i]);
    }
};

struct Reader {
    IBuffer* b;
    bool ok = true;
    double Next(int32_t type) {
        RValue r;
        if (!ok || b->Read(type, &r) != 0) {
            ok = false;
            return 0;
        }
        const double v = ValueToReal(&r);
        r.Free();
        return v;
    }
    int32_t I() { return static_cast<int32_t>(Next(kTypeS32)); }
    float F() { return static_cast<float>(Next(kTypeF32)); }
    void M(float m[16]) {
        for (int i = 0; i < 16; ++i) m[i] = F();
    }
};

}  // namespace

void CameraManager_Serialise(IBuffer* buffer) {
    Writer w{buffer};
    const std::vector<CCamera*>& cameras = CameraManager.cameras;
    w.I(static_cast<int32_t>(cameras.size()));
    for (const CCamera* c : cameras) {
        w.I(c ? 1 : 0);
        if (!c) continue;
        w.I(c->m_id);
        for (const float* m :
             {c->m_proj, c->m_view, c->m_viewProj, c->m_invProj, c->m_invView, c->m_invViewProj})
            w.M(m);
        for (float v : {c->m_viewX, c->m_viewY, c->m_viewWidth, c->m_viewHeight, c->m_speedX,
                        c->m_speedY, c->m_borderX, c->m_borderY, c->m_angle})
            w.F(v);
        for (int32_t v : {c->m_target, c->m_beginScript, c->m_endScript, c->m_updateScript})
            w.I(v);
        w.I(c->m_is2D ? 1 : 0);
        w.I(c->m_dirty ? 1 : 0);
    }
}

bool CameraManager_Deserialise(IBuffer* buffer) {
    std::vector<std::unique_ptr<CCamera>> read;
    if (!CameraManager_ReadSaved(buffer, &read)) return false;
    CameraManager_ApplySaved(read);
    return true;
}

bool CameraManager_ReadSaved(IBuffer* buffer, std::vector<std::unique_ptr<CCamera>>* out) {
    std::vector<std::unique_ptr<CCamera>>& read = *out;
    Reader r{buffer};
    const int32_t count = r.I();
    // Every entry takes at least its 4-byte flag.
    if (!r.ok || count < 0 || count > buffer->BytesLeft() / 4) return false;
    for (int32_t i = 0; i < count && r.ok; ++i) {
        if (r.I() == 0) continue;
        auto c = std::make_unique<CCamera>();
        c->m_id = r.I();
        for (float* m :
             {c->m_proj, c->m_view, c->m_viewProj, c->m_invProj, c->m_invView, c->m_invViewProj})
            r.M(m);
        for (float* v : {&c->m_viewX, &c->m_viewY, &c->m_viewWidth, &c->m_viewHeight, &c->m_speedX,
                         &c->m_speedY, &c->m_borderX, &c->m_borderY, &c->m_angle})
            *v = r.F();
        for (int32_t* v : {&c->m_target, &c->m_beginScript, &c->m_endScript, &c->m_updateScript})
            *v = r.I();
        c->m_is2D = r.I() != 0;
        c->m_dirty = r.I() != 0;
        read.push_back(std::move(c));
    }
    return r.ok;
}

void CameraManager_ApplySaved(std::vector<std::unique_ptr<CCamera>>& read) {
    // Lookups stop past the wanted id: keep the table in id order whatever
    // order the block holds.
    std::stable_sort(read.begin(), read.end(),
                     [](const auto& a, const auto& b) { return a->m_id < b->m_id; });
    CCameraManager& m = CameraManager;
    for (CCamera* c : m.cameras) delete c;
    m.cameras.clear();
    m.active = nullptr;
    m.lastFound = 0;
    for (auto& c : read) {
        const int32_t id = c->m_id;
        Camera_Add(c.release(), id);
    }
    read.clear();
    // A saved id of -1 took the next id: the table goes back into id order.
    std::stable_sort(m.cameras.begin(), m.cameras.end(),
                     [](const CCamera* a, const CCamera* b) { return a->m_id < b->m_id; });
    Camera_RefreshCache();
}

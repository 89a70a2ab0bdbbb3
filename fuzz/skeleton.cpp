// Fuzz target: a skeleton sprite's atlas text and skeleton JSON, as the
// bytes before and after the input's first zero byte (all of it the atlas
// when there is none). A document both readers accept is then posed: every
// animation applied at times in and beyond its duration, world transforms,
// every attachment's vertices and the bounding polygons.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "engine/effects/skeleton/skeleton_atlas.h"
#include "engine/effects/skeleton/skeleton_bounds.h"
#include "engine/effects/skeleton/skeleton_json.h"
#include "engine/effects/skeleton/skeleton_pose.h"
#include "engine/effects/skeleton/skeleton_state.h"
#include "engine/runtime/console.h"

namespace {

void Pose(const std::shared_ptr<SkSkeletonData>& data) {
    SkSkeleton skeleton(data);
    SkBounds bounds;
    std::vector<float> vertices;
    for (const auto& animation : data->animations) {
        for (const float t : {-1.0f, 0.0f, 0.3f, animation->duration, animation->duration * 2.5f}) {
            SkAnimation_Apply(*animation, skeleton, t, true, 1);
            SkAnimation_Apply(*animation, skeleton, t, false, 0.5f);
            std::vector<const SkEvent*> events;
            SkAnimation_Events(*animation, t - 0.5f, t, true, true, &events);
            skeleton.UpdateWorldTransform();
            for (const SkSlot& slot : skeleton.slots) {
                if (!slot.attachment) continue;
                vertices.resize(8 + 2 * static_cast<size_t>(slot.attachment->vertexCount));
                if (slot.attachment->kind == SkAttachmentKind::Region)
                    skeleton.RegionVertices(slot, *slot.attachment, vertices.data());
                else
                    skeleton.VertexPositions(slot, *slot.attachment, vertices.data());
            }
            bounds.Update(skeleton);
            bounds.ContainsPoint(1, 2);
        }
    }
    // Every skin's attachments in their slots.
    for (const auto& skin : data->skins) {
        skeleton.SetSkin(skin.get());
        skeleton.SetSlotsToSetupPose();
        skeleton.UpdateWorldTransform();
        bounds.Update(skeleton);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    Console_SetSilent(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(data, 0, size);
    const size_t atlasLength = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data)
                                    : size;
    // Each reader gets a buffer of its own size, so that reading a byte
    // beyond its text is caught.
    const std::vector<char> atlasText(text, text + atlasLength);
    const std::vector<char> json(zero ? text + atlasLength + 1 : text, text + size);
    SkAtlas atlas;
    std::string error;
    int32_t pages = 0;
    const SkPageLoader loader = [&pages](SkAtlasPage& page) { page.texture = pages++; };
    if (!SkAtlas_Read(atlasText.data(), atlasText.size(), loader, &atlas, &error)) return 0;
    auto skeleton = std::make_shared<SkSkeletonData>();
    if (!SkJson_Read(json.data(), json.size(), atlas, skeleton.get(), &error)) return 0;
    Pose(skeleton);
    return 0;
}

/*
 * Connects skeleton sprites to the rest of the engine in both directions. Skeleton_Install gives
 * the sprite code this module's load, free and draw functions, while the other functions ask the
 * hooks in Skeletons for outside facts and fall back to fixed answers when a hook is empty.
 */
#include "engine/effects/skeleton/skeleton_module.h"

#include "engine/data/sprite.h"
#include "engine/effects/skeleton/skeleton_sprite.h"

CSkeletonModule Skeletons;

namespace {

CSkeletonSprite* LoadFromData(const uint8_t* json, size_t jsonLength, const uint8_t* atlas,
                              size_t atlasLength, const uint8_t* texture, size_t textureLength,
                              int32_t width, int32_t height) {
    // Ownership passes to the caller as a raw pointer, which Free later deletes.
    return CSkeletonSprite::LoadFromData(json, jsonLength, atlas, atlasLength, texture,
                                         textureLength, width, height)
        .release();
}

// Sprite loading keeps only a valid skeleton sprite.
CSkeletonSprite* LoadFromFile(const char* path) {
    std::unique_ptr<CSkeletonSprite> sprite = CSkeletonSprite::LoadFromFile(path);
    // A sprite that is not valid is still held by the unique_ptr here, so it is destroyed on
    // return.
    return sprite && sprite->IsValid() ? sprite.release() : nullptr;
}

void Free(CSkeletonSprite* sprite) {
    delete sprite;
}

void Draw(CSkeletonSprite* sprite, int32_t frame, uint32_t colour, float x, float y, float xscale,
          float yscale, float angle, float alpha) {
    sprite->Draw(frame, colour, x, y, xscale, yscale, angle, alpha);
}

}  // namespace

double Skeleton_FrameRate() {
    const double rate = Skeletons.hooks.frameRate ? Skeletons.hooks.frameRate() : 30.0;
    // A rate of zero, a negative one or NaN fails this test and gives 30.
    return rate >= 1.0 ? rate : 30.0;
}

CInstance* Skeleton_DrawnInstance() {
    return Skeletons.hooks.drawnInstance ? Skeletons.hooks.drawnInstance() : nullptr;
}

CSkeletonInstance* Skeleton_OfInstance(CInstance* instance) {
    return instance && Skeletons.hooks.instanceSkeleton ? Skeletons.hooks.instanceSkeleton(instance)
                                                        : nullptr;
}

CInstance* Skeleton_EventOwner() {
    // ownerSet is tested rather than owner, because a null owner that was set means nobody gets
    // the events, not the drawn instance.
    return Skeletons.ownerSet ? Skeletons.owner : Skeleton_DrawnInstance();
}

void Skeleton_Install() {
    SkeletonSpriteHooks = {LoadFromData, LoadFromFile, Free, Draw};
}

void Skeleton_Reset() {
    Skeletons.owner = nullptr;
    Skeletons.ownerSet = false;
}

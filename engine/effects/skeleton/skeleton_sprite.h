// CSkeletonSprite: the skeleton data and atlas a skeleton sprite holds, read
// from its data-file record or from a ".json" file with its ".atlas" beside
// it, and the entry point from sprite drawing.
//
// The sprite owns its atlas pages' textures and frees them when it goes.
// The skeleton data is shared with every skeleton posed from it, so a
// skeleton outlives a sprite deleted under it (its textures then are gone
// and it draws untextured).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/effects/skeleton/skeleton_atlas.h"
#include "engine/effects/skeleton/skeleton_data.h"

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // From a stored record's parts: the scrambled JSON and atlas texts, the
    // page image (PNG) and its size. Always a sprite; one whose texts are
    // rejected is not valid.
    static std::unique_ptr<CSkeletonSprite> LoadFromData(const uint8_t* json, size_t jsonLength,
                                                         const uint8_t* atlas, size_t atlasLength,
                                                         const uint8_t* texture,
                                                         size_t textureLength, int32_t width,
                                                         int32_t height);
    // From "<dir>/<name>.json" and "<dir>/<name>.atlas" (save area first, then
    // the bundle), the page images found under "<dir>/". Null when the JSON
    // file is found nowhere.
    static std::unique_ptr<CSkeletonSprite> LoadFromFile(const char* path);

    bool IsValid() const { return m_atlas && m_data; }
    const std::shared_ptr<SkSkeletonData>& Data() const { return m_data; }
    const SkAtlas* Atlas() const { return m_atlas.get(); }
    // Why the texts were rejected ("" when they were not).
    const std::string& Error() const { return m_error; }

    // The sprite drawn for the instance being drawn (posing that instance's
    // skeleton for the frame), else a temporary skeleton of its first
    // animation and default skin.
    void Draw(int32_t frame, uint32_t colour, float x, float y, float xscale, float yscale,
              float angle, float alpha);

private:
    bool ReadTexts(const char* json, size_t jsonLength, const char* atlas, size_t atlasLength,
                   const std::string& directory, const uint8_t* texture, size_t textureLength,
                   int32_t width, int32_t height);

    std::shared_ptr<SkAtlas> m_atlas;
    std::shared_ptr<SkSkeletonData> m_data;
    std::string m_error;
};

// The stored texts' scrambling: a keyed byte stream added to each byte
// (scramble) or taken off it (unscramble), in place.
void SkeletonText_Unscramble(uint8_t* bytes, size_t length);

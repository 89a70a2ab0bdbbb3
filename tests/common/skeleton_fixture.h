// The tests' skeleton (tests/fixtures/skeleton): "hero.json" and
// "hero.atlas" as kept in the checkout, and its one 64 x 64 page, drawn here:
// the red limb, the blue limb of the "blue" skin and the green torso on a
// transparent page.
//
// Bones root, body (pointing up) and arm (pointing right from the body's
// top, 24 pixels above the root); slots "body" (the torso mesh, or the
// "hitbox" bounding box) and "arm" (the limb region); skins "default" and
// "blue"; animations "wave" (1 s: the arm turns up to 90 degrees at 0.5 s
// and back, event "step" at 0.5 s) and "idle" (2 s).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSkeletonSprite;

namespace skeleton_fixture {

constexpr int kPageSize = 64;
// Colours of the page's regions, 0xAABBGGRR.
constexpr uint32_t kLimbRed = 0xFF0000FFu;
constexpr uint32_t kLimbBlue = 0xFFFF0000u;
constexpr uint32_t kTorsoGreen = 0xFF00FF00u;

// A file of tests/fixtures/skeleton.
std::string Text(const std::string& file);
std::string Json();
std::string Atlas();
std::vector<uint8_t> PagePng();
// Writes "<name>.json", "<name>.atlas" and the page "hero.png" into folder.
void WriteFiles(const std::string& folder, const std::string& name = "hero");
// The skeleton sprite as a data-file record holds it (texts scrambled).
std::unique_ptr<CSkeletonSprite> Load(const std::string& json = Json(),
                                      const std::string& atlas = Atlas());
// The scrambled form of a text, as the data-file writer stores it.
std::vector<uint8_t> Scrambled(const std::string& text);

}  // namespace skeleton_fixture

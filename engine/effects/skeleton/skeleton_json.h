// The skeleton JSON document, read with json-c into shared skeleton data.
//
// The document (every member optional unless marked):
//   "bones": [{"name"*, "parent" (an earlier bone; only the first bone has
//       none), "length", "x", "y", "rotation", "scaleX", "scaleY", "shearX",
//       "shearY", "transform": "normal" | "onlyTranslation" |
//       "noRotationOrReflection" | "noScale" | "noScaleOrReflection"}]
//   "slots": [{"name"*, "bone"*, "color" "rrggbb[aa]", "attachment"}]
//   "skins": {"<skin>": {"<slot>": {"<attachment>": {...}}}}, or
//       [{"name"*, "attachments": {"<slot>": {"<attachment>": {...}}}}]
//     an attachment: "type": "region" (the default) | "mesh" | "boundingbox"
//     (other types are skipped); region: "path" (the atlas region, default
//     the attachment's name), "x", "y", "rotation", "scaleX", "scaleY",
//     "width", "height", "color"; mesh: "path", "uvs" (2 per vertex, 0..1),
//     "triangles", "vertices", "hull", "color"; boundingbox: "vertexCount",
//     "vertices". Vertices are x, y pairs, or per vertex a bone count n then
//     n (bone, x, y, weight) groups.
//   "events": {"<event>": {"int", "float", "string"}}
//   "animations": {"<animation>": {
//       "bones": {"<bone>": {"rotate": [{"time", "angle"}], "translate" /
//           "scale" / "shear": [{"time", "x", "y"}]}},
//       "slots": {"<slot>": {"color": [{"time", "color"}],
//           "attachment": [{"time", "name" (null: none)}]}},
//       "events": [{"time", "name"*, "int", "float", "string"}],
//       "drawOrder": [{"time", "offsets": [{"slot", "offset"}]}]}}
//     Keys ascend in time; "curve" is "stepped", [cx1, cy1, cx2, cy2] or cx1
//     with "c2", "c3", "c4" (a bezier from this key to the next).
// The skin named "default" is the default skin. Members the kit does not use
// ("skeleton", constraints, deforms, paths) are skipped.
#pragma once

#include <cstddef>
#include <string>

struct SkAtlas;
struct SkSkeletonData;

// Reads length bytes of JSON text; the regions of region and mesh
// attachments come from the atlas. False, with the reason in *error, for a
// document that is not valid JSON, breaks a rule above or names a region the
// atlas lacks.
bool SkJson_Read(const char* text, size_t length, const SkAtlas& atlas, SkSkeletonData* data,
                 std::string* error);

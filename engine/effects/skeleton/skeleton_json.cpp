// The skeleton JSON reader: bones, slots, skins with their attachments and
// event definitions (animations are skeleton_json_animation.cpp).
#include "engine/effects/skeleton/skeleton_json.h"

#include <json-c/json.h>

#include <memory>

#include "engine/effects/skeleton/skeleton_atlas.h"
#include "engine/effects/skeleton/skeleton_data.h"
#include "engine/effects/skeleton/skeleton_json_fields.h"

namespace {

// Nesting of the document's deepest member (an animation key's curve) is
// 7; anything much deeper is not a skeleton.
constexpr int kMaxDepth = 32;

struct Inherit {
    const char* name;
    SkInherit value;
};
constexpr Inherit kInherits[] = {
    {"normal", SkInherit::Normal},
    {"onlyTranslation", SkInherit::OnlyTranslation},
    {"noRotationOrReflection", SkInherit::NoRotationOrReflection},
    {"noScale", SkInherit::NoScale},
    {"noScaleOrReflection", SkInherit::NoScaleOrReflection},
};

class DocumentReader {
public:
    DocumentReader(const SkAtlas& atlas, SkSkeletonData* data, SkJsonFields& f)
        : m_atlas(atlas), m_data(data), f(f) {}

    bool Read(json_object* root) {
        return Bones(root) && Slots(root) && Skins(root) && Events(root) &&
               SkJson_ReadAnimations(root, m_data, f);
    }

private:
    bool Bones(json_object* root) {
        json_object* bones = f.Array(root, "bones", "skeleton");
        if (f.Failed()) return false;
        const size_t n = bones ? json_object_array_length(bones) : 0;
        if (n == 0) return f.Fail("the skeleton has no bones");
        for (size_t i = 0; i < n; ++i) {
            json_object* b = json_object_array_get_idx(bones, i);
            SkBoneData d;
            d.index = static_cast<int32_t>(i);
            d.name = f.Text(b, "name", "", "bone");
            if (d.name.empty()) return f.Fail("bone %zu has no name", i);
            if (m_data->FindBone(d.name) >= 0) return f.Fail("bone %s is named twice", d.name.c_str());
            const std::string where = "bone " + d.name;
            const char* w = where.c_str();
            if (f.HasText(b, "parent")) {
                d.parent = m_data->FindBone(f.Text(b, "parent", "", w));
                if (d.parent < 0) return f.Fail("%s: the parent is not an earlier bone", w);
            }
            if ((i == 0) != (d.parent < 0)) return f.Fail("%s: only the first bone is a root", w);
            d.length = f.Float(b, "length", 0, w);
            d.x = f.Float(b, "x", 0, w);
            d.y = f.Float(b, "y", 0, w);
            d.rotation = f.Float(b, "rotation", 0, w);
            d.scaleX = f.Float(b, "scaleX", 1, w);
            d.scaleY = f.Float(b, "scaleY", 1, w);
            d.shearX = f.Float(b, "shearX", 0, w);
            d.shearY = f.Float(b, "shearY", 0, w);
            if (f.HasText(b, "transform")) {
                const std::string t = f.Text(b, "transform", "", w);
                bool known = false;
                for (const Inherit& k : kInherits) {
                    if (t == k.name) d.inherit = k.value, known = true;
                }
                if (!known) return f.Fail("%s: unknown transform %s", w, t.c_str());
            }
            if (f.Failed()) return false;
            m_data->bones.push_back(std::move(d));
        }
        return true;
    }

    bool Slots(json_object* root) {
        json_object* slots = f.Array(root, "slots", "skeleton");
        const size_t n = slots ? json_object_array_length(slots) : 0;
        for (size_t i = 0; i < n && !f.Failed(); ++i) {
            json_object* s = json_object_array_get_idx(slots, i);
            SkSlotData d;
            d.index = static_cast<int32_t>(i);
            d.name = f.Text(s, "name", "", "slot");
            if (d.name.empty()) return f.Fail("slot %zu has no name", i);
            if (m_data->FindSlot(d.name) >= 0) return f.Fail("slot %s is named twice", d.name.c_str());
            const std::string where = "slot " + d.name;
            d.bone = m_data->FindBone(f.Text(s, "bone", "", where.c_str()));
            if (d.bone < 0) return f.Fail("%s: no such bone", where.c_str());
            d.colour = f.Colour(s, "color", where.c_str());
            d.attachment = f.Text(s, "attachment", "", where.c_str());
            m_data->slots.push_back(std::move(d));
        }
        return !f.Failed();
    }

    bool Skins(json_object* root) {
        json_object* skins = SkJsonFields::Member(root, "skins");
        if (!skins || json_object_is_type(skins, json_type_null)) return true;
        if (json_object_is_type(skins, json_type_array)) {
            const size_t n = json_object_array_length(skins);
            for (size_t i = 0; i < n; ++i) {
                json_object* s = json_object_array_get_idx(skins, i);
                const std::string name = f.Text(s, "name", "", "skin");
                if (name.empty()) return f.Fail("skin %zu has no name", i);
                if (!Skin(name, f.Object(s, "attachments", name.c_str()))) return false;
            }
            return true;
        }
        if (!json_object_is_type(skins, json_type_object)) return f.Fail("\"skins\" is not an object");
        json_object_object_foreach(skins, name, slots) {
            if (!json_object_is_type(slots, json_type_object))
                return f.Fail("skin %s is not an object", name);
            if (!Skin(name, slots)) return false;
        }
        return true;
    }

    bool Skin(const std::string& name, json_object* slots) {
        if (f.Failed()) return false;
        if (m_data->FindSkin(name)) return f.Fail("skin %s is named twice", name.c_str());
        auto skin = std::make_unique<SkSkin>();
        skin->name = name;
        skin->slots.resize(m_data->slots.size());
        if (slots) {
            json_object_object_foreach(slots, slotName, attachments) {
                const int32_t slot = m_data->FindSlot(slotName);
                if (slot < 0) return f.Fail("skin %s: no slot %s", name.c_str(), slotName);
                if (!json_object_is_type(attachments, json_type_object))
                    return f.Fail("skin %s: slot %s is not an object", name.c_str(), slotName);
                json_object_object_foreach(attachments, attachmentName, a) {
                    std::unique_ptr<SkAttachment> made;
                    if (!Attachment(attachmentName, a, &made)) return false;
                    if (made) skin->Add(slot, std::move(made));
                }
            }
        }
        if (name == "default") m_data->defaultSkin = skin.get();
        m_data->skins.push_back(std::move(skin));
        return true;
    }

    // A skipped type leaves *out null.
    bool Attachment(const std::string& name, json_object* a, std::unique_ptr<SkAttachment>* out) {
        const std::string where = "attachment " + name;
        const char* w = where.c_str();
        if (!json_object_is_type(a, json_type_object)) return f.Fail("%s is not an object", w);
        const std::string type = f.Text(a, "type", "region", w);
        auto at = std::make_unique<SkAttachment>();
        at->name = name;
        at->path = f.Text(a, "path", f.Text(a, "name", name.c_str(), w).c_str(), w);
        at->colour = f.Colour(a, "color", w);
        if (type == "region") {
            at->kind = SkAttachmentKind::Region;
            at->x = f.Float(a, "x", 0, w);
            at->y = f.Float(a, "y", 0, w);
            at->rotation = f.Float(a, "rotation", 0, w);
            at->scaleX = f.Float(a, "scaleX", 1, w);
            at->scaleY = f.Float(a, "scaleY", 1, w);
            at->width = f.Float(a, "width", 32, w);
            at->height = f.Float(a, "height", 32, w);
            if (!Region(*at, w)) return false;
            SkRegionAttachment_UpdateOffsets(*at);
        } else if (type == "mesh") {
            at->kind = SkAttachmentKind::Mesh;
            if (!Mesh(*at, a, w) || !Region(*at, w)) return false;
            SkMesh_UpdateUVs(*at);
        } else if (type == "boundingbox") {
            at->kind = SkAttachmentKind::BoundingBox;
            const int32_t count = f.Int(a, "vertexCount", 0, w);
            if (f.Failed()) return false;
            if (count < 3) return f.Fail("%s: a bounding box needs 3 vertices", w);
            if (!Vertices(*at, a, count, w)) return false;
        } else {
            return !f.Failed();
        }
        if (f.Failed()) return false;
        *out = std::move(at);
        return true;
    }

    bool Region(SkAttachment& at, const char* where) {
        if (f.Failed()) return false;
        const SkAtlasRegion* r = m_atlas.Find(at.path);
        if (!r) return f.Fail("%s: region %s is not in the atlas", where, at.path.c_str());
        at.region = r->region;
        return true;
    }

    bool Mesh(SkAttachment& at, json_object* a, const char* w) {
        json_object* uvs = f.Array(a, "uvs", w);
        json_object* triangles = f.Array(a, "triangles", w);
        if (f.Failed()) return false;
        if (!uvs || !triangles) return f.Fail("%s: a mesh needs uvs and triangles", w);
        const size_t n = json_object_array_length(uvs);
        if (n < 6 || n % 2 != 0) return f.Fail("%s: uvs are not pairs of 3 vertices or more", w);
        at.regionUVs.resize(n);
        for (size_t i = 0; i < n; ++i) at.regionUVs[i] = f.Element(uvs, i, w);
        const int32_t count = static_cast<int32_t>(n / 2);
        const size_t t = json_object_array_length(triangles);
        if (t == 0 || t % 3 != 0) return f.Fail("%s: triangles are not index triples", w);
        at.triangles.resize(t);
        for (size_t i = 0; i < t; ++i) {
            const float index = f.Element(triangles, i, w);
            if (!(index >= 0 && index < static_cast<float>(count)))
                return f.Fail("%s: triangle index %zu names no vertex", w, i);
            at.triangles[i] = static_cast<int32_t>(index);
        }
        at.hull = f.Int(a, "hull", 0, w);
        return !f.Failed() && Vertices(at, a, count, w);
    }

    // count vertices: 2 x count numbers unweighted, else weighted groups that
    // use the list up exactly.
    bool Vertices(SkAttachment& at, json_object* a, int32_t count, const char* w) {
        json_object* v = f.Array(a, "vertices", w);
        if (f.Failed()) return false;
        if (!v) return f.Fail("%s: no vertices", w);
        const size_t n = json_object_array_length(v);
        at.vertexCount = count;
        if (n == 2 * static_cast<size_t>(count)) {
            at.vertices.resize(n);
            for (size_t i = 0; i < n; ++i) at.vertices[i] = f.Element(v, i, w);
            return !f.Failed();
        }
        const float boneCount = static_cast<float>(m_data->bones.size());
        size_t i = 0;
        for (int32_t k = 0; k < count; ++k) {
            const float bones = i < n ? f.Element(v, i++, w) : -1;
            if (!(bones >= 1 && static_cast<double>(bones) * 4 <= static_cast<double>(n - i)))
                return f.Fail("%s: vertex %d has a bad bone count", w, k);
            at.bones.push_back(static_cast<int32_t>(bones));
            for (int32_t b = 0; b < static_cast<int32_t>(bones); ++b) {
                const float bone = f.Element(v, i++, w);
                if (!(bone >= 0 && bone < boneCount))
                    return f.Fail("%s: vertex %d names no bone", w, k);
                at.bones.push_back(static_cast<int32_t>(bone));
                for (int c = 0; c < 3; ++c) at.vertices.push_back(f.Element(v, i++, w));
            }
        }
        if (i != n) return f.Fail("%s: the vertices do not match the vertex count", w);
        return !f.Failed();
    }

    bool Events(json_object* root) {
        json_object* events = f.Object(root, "events", "skeleton");
        if (!events) return !f.Failed();
        json_object_object_foreach(events, name, e) {
            auto d = std::make_unique<SkEventData>();
            d->name = name;
            const std::string where = std::string("event ") + name;
            d->intValue = f.Int(e, "int", 0, where.c_str());
            d->floatValue = f.Float(e, "float", 0, where.c_str());
            d->hasString = f.HasText(e, "string");
            d->stringValue = f.Text(e, "string", "", where.c_str());
            if (f.Failed()) return false;
            m_data->events.push_back(std::move(d));
        }
        return true;
    }

    const SkAtlas& m_atlas;
    SkSkeletonData* m_data;
    SkJsonFields& f;
};

}  // namespace

bool SkJson_Read(const char* text, size_t length, const SkAtlas& atlas, SkSkeletonData* data,
                 std::string* error) {
    if (!text || length == 0 || length > static_cast<size_t>(INT32_MAX)) {
        *error = "the skeleton text is empty";
        return false;
    }
    json_tokener* tokener = json_tokener_new_ex(kMaxDepth);
    if (!tokener) {
        *error = "out of memory";
        return false;
    }
    json_object* root = json_tokener_parse_ex(tokener, text, static_cast<int>(length));
    const json_tokener_error status = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    if (!root || status != json_tokener_success ||
        !json_object_is_type(root, json_type_object)) {
        if (root) json_object_put(root);
        *error = status == json_tokener_continue  ? "the JSON text ends early"
                 : status != json_tokener_success ? json_tokener_error_desc(status)
                                                  : "the skeleton text is not a JSON object";
        return false;
    }
    SkJsonFields fields(error);
    DocumentReader reader(atlas, data, fields);
    const bool ok = reader.Read(root) && !fields.Failed();
    json_object_put(root);
    return ok;
}

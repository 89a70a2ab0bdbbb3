// The skeleton JSON reader's animations: each bone, slot, event and draw
// order timeline of the document's "animations" member.
#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/effects/skeleton/skeleton_data.h"
#include "engine/effects/skeleton/skeleton_json_fields.h"

namespace {

struct BoneKind {
    const char* name;
    SkTimelineKind kind;
    float fallback;  // the value of an absent x or y
};
constexpr BoneKind kBoneKinds[] = {
    {"rotate", SkTimelineKind::Rotate, 0},
    {"translate", SkTimelineKind::Translate, 0},
    {"scale", SkTimelineKind::Scale, 1},
    {"shear", SkTimelineKind::Shear, 0},
};

class AnimationReader {
public:
    AnimationReader(SkSkeletonData* data, SkJsonFields& f) : m_data(data), f(f) {}

    bool Read(json_object* root) {
        json_object* animations = f.Object(root, "animations", "skeleton");
        if (!animations) return !f.Failed();
        json_object_object_foreach(animations, name, a) {
            if (m_data->FindAnimation(name)) return f.Fail("animation %s is named twice", name);
            if (!json_object_is_type(a, json_type_object))
                return f.Fail("animation %s is not an object", name);
            auto animation = std::make_unique<SkAnimation>();
            animation->name = name;
            m_where = std::string("animation ") + name;
            if (!Bones(a, *animation) || !Slots(a, *animation) || !Events(a, *animation) ||
                !DrawOrder(a, *animation))
                return false;
            for (const SkTimeline& t : animation->timelines)
                if (!t.times.empty()) animation->duration = std::max(animation->duration, t.times.back());
            m_data->animations.push_back(std::move(animation));
        }
        return true;
    }

private:
    const char* W() const { return m_where.c_str(); }

    // The keys of a list, each with its time (ascending) and curve; body
    // reads each key's values.
    template <typename Body>
    bool Keys(json_object* keys, SkTimeline& t, Body body) {
        if (!json_object_is_type(keys, json_type_array))
            return f.Fail("%s: a timeline is not a list", W());
        const size_t n = json_object_array_length(keys);
        for (size_t i = 0; i < n; ++i) {
            json_object* key = json_object_array_get_idx(keys, i);
            if (!json_object_is_type(key, json_type_object))
                return f.Fail("%s: key %zu is not an object", W(), i);
            const float time = f.Float(key, "time", 0, W());
            if (f.Failed()) return false;
            if (time < 0 || (!t.times.empty() && time < t.times.back()))
                return f.Fail("%s: key %zu is out of time order", W(), i);
            t.times.push_back(time);
            t.curves.push_back(Curve(key));
            if (!body(key) || f.Failed()) return false;
        }
        return true;
    }

    SkCurve Curve(json_object* key) {
        SkCurve c;
        json_object* v = SkJsonFields::Member(key, "curve");
        if (!v) return c;
        if (json_object_is_type(v, json_type_string)) {
            if (std::strcmp(json_object_get_string(v), "stepped") == 0) c.kind = SkCurve::Stepped;
            return c;
        }
        c.kind = SkCurve::Bezier;
        if (json_object_is_type(v, json_type_array)) {
            if (json_object_array_length(v) != 4) {
                f.Fail("%s: a curve needs 4 numbers", W());
                return c;
            }
            c.cx1 = f.Element(v, 0, W()), c.cy1 = f.Element(v, 1, W());
            c.cx2 = f.Element(v, 2, W()), c.cy2 = f.Element(v, 3, W());
        } else {
            c.cx1 = f.Float(key, "curve", 0, W());
            c.cy1 = f.Float(key, "c2", 0, W());
            c.cx2 = f.Float(key, "c3", 1, W());
            c.cy2 = f.Float(key, "c4", 1, W());
        }
        // The control times stay within the span so that time only advances.
        c.cx1 = std::clamp(c.cx1, 0.0f, 1.0f);
        c.cx2 = std::clamp(c.cx2, 0.0f, 1.0f);
        return c;
    }

    bool Bones(json_object* a, SkAnimation& animation) {
        json_object* bones = f.Object(a, "bones", W());
        if (!bones) return !f.Failed();
        json_object_object_foreach(bones, boneName, timelines) {
            const int32_t bone = m_data->FindBone(boneName);
            if (bone < 0) return f.Fail("%s: no bone %s", W(), boneName);
            if (!json_object_is_type(timelines, json_type_object))
                return f.Fail("%s: bone %s is not an object", W(), boneName);
            json_object_object_foreach(timelines, kindName, keys) {
                const BoneKind* kind = nullptr;
                for (const BoneKind& k : kBoneKinds)
                    if (std::strcmp(k.name, kindName) == 0) kind = &k;
                if (!kind) continue;
                SkTimeline t;
                t.kind = kind->kind;
                t.target = bone;
                const bool ok = Keys(keys, t, [&](json_object* key) {
                    if (t.kind == SkTimelineKind::Rotate) {
                        t.values.push_back(
                            f.Float(key, "angle", f.Float(key, "value", 0, W()), W()));
                    } else {
                        t.values.push_back(f.Float(key, "x", kind->fallback, W()));
                        t.values.push_back(f.Float(key, "y", kind->fallback, W()));
                    }
                    return true;
                });
                if (!ok) return false;
                animation.timelines.push_back(std::move(t));
            }
        }
        return true;
    }

    bool Slots(json_object* a, SkAnimation& animation) {
        json_object* slots = f.Object(a, "slots", W());
        if (!slots) return !f.Failed();
        json_object_object_foreach(slots, slotName, timelines) {
            const int32_t slot = m_data->FindSlot(slotName);
            if (slot < 0) return f.Fail("%s: no slot %s", W(), slotName);
            if (!json_object_is_type(timelines, json_type_object))
                return f.Fail("%s: slot %s is not an object", W(), slotName);
            json_object_object_foreach(timelines, kindName, keys) {
                SkTimeline t;
                t.target = slot;
                bool ok = true;
                if (std::strcmp(kindName, "color") == 0) {
                    t.kind = SkTimelineKind::Colour;
                    ok = Keys(keys, t, [&](json_object* key) {
                        const SkColour c = f.Colour(key, "color", W());
                        t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
                        return true;
                    });
                } else if (std::strcmp(kindName, "attachment") == 0) {
                    t.kind = SkTimelineKind::Attachment;
                    ok = Keys(keys, t, [&](json_object* key) {
                        t.hasName.push_back(f.HasText(key, "name") ? 1 : 0);
                        t.names.push_back(f.Text(key, "name", "", W()));
                        return true;
                    });
                } else {
                    continue;
                }
                if (!ok) return false;
                animation.timelines.push_back(std::move(t));
            }
        }
        return true;
    }

    bool Events(json_object* a, SkAnimation& animation) {
        json_object* events = f.Array(a, "events", W());
        if (!events) return !f.Failed();
        SkTimeline t;
        t.kind = SkTimelineKind::Event;
        const bool ok = Keys(events, t, [&](json_object* key) {
            const SkEventData* d = m_data->FindEvent(f.Text(key, "name", "", W()));
            if (!d) return f.Fail("%s: an event names no event definition", W());
            SkEvent e;
            e.data = d;
            e.time = t.times.back();
            e.intValue = f.Int(key, "int", d->intValue, W());
            e.floatValue = f.Float(key, "float", d->floatValue, W());
            e.hasString = f.HasText(key, "string") || d->hasString;
            e.stringValue = f.Text(key, "string", d->stringValue.c_str(), W());
            t.events.push_back(std::move(e));
            return true;
        });
        if (!ok) return false;
        animation.timelines.push_back(std::move(t));
        return true;
    }

    bool DrawOrder(json_object* a, SkAnimation& animation) {
        json_object* keys = f.Array(a, "drawOrder", W());
        if (!keys) keys = f.Array(a, "draworder", W());
        if (!keys) return !f.Failed();
        SkTimeline t;
        t.kind = SkTimelineKind::DrawOrder;
        const bool ok = Keys(keys, t, [&](json_object* key) {
            t.orders.emplace_back();
            json_object* offsets = f.Array(key, "offsets", W());
            return !offsets || Order(offsets, &t.orders.back());
        });
        if (!ok) return false;
        animation.timelines.push_back(std::move(t));
        return true;
    }

    // The slots' order after moving the listed slots (ascending) by their
    // offsets; the others keep their relative order in the places left.
    bool Order(json_object* offsets, std::vector<int32_t>* order) {
        const int32_t n = static_cast<int32_t>(m_data->slots.size());
        order->assign(static_cast<size_t>(n), -1);
        std::vector<int32_t> unchanged;
        int32_t next = 0;
        const size_t count = json_object_array_length(offsets);
        for (size_t i = 0; i < count; ++i) {
            json_object* o = json_object_array_get_idx(offsets, i);
            const int32_t slot = m_data->FindSlot(f.Text(o, "slot", "", W()));
            const int32_t offset = f.Int(o, "offset", 0, W());
            if (f.Failed()) return false;
            if (slot < 0) return f.Fail("%s: a draw order offset names no slot", W());
            if (slot < next) return f.Fail("%s: draw order slots are not ascending", W());
            while (next < slot) unchanged.push_back(next++);
            const int64_t to = int64_t{next} + offset;
            if (to < 0 || to >= n || (*order)[static_cast<size_t>(to)] != -1)
                return f.Fail("%s: a draw order offset leaves the slots", W());
            (*order)[static_cast<size_t>(to)] = next++;
        }
        while (next < n) unchanged.push_back(next++);
        for (int32_t i = n - 1; i >= 0; --i) {
            if ((*order)[static_cast<size_t>(i)] != -1) continue;
            (*order)[static_cast<size_t>(i)] = unchanged.back();
            unchanged.pop_back();
        }
        return true;
    }

    SkSkeletonData* m_data;
    SkJsonFields& f;
    std::string m_where;
};

}  // namespace

bool SkJson_ReadAnimations(json_object* root, SkSkeletonData* data, SkJsonFields& fields) {
    return AnimationReader(data, fields).Read(root);
}

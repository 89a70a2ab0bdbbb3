/*
 * Reads typed values out of json-c objects and turns the first bad one into an error message. The
 * typed readers look a key up through Member, give the caller's default when nothing is there, and
 * on a wrong type call Fail and still return a usable value. A caller can therefore read many
 * fields in a row and test Failed once at the end.
 */
#include "engine/effects/skeleton/skeleton_json_fields.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

// The first call sets m_failed and later ones return before formatting, so m_error keeps the
// earliest message. It must point to a live string by then.
bool SkJsonFields::Fail(const char* format, ...) {
    if (m_failed) return false;
    m_failed = true;
    char text[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut off, still terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *m_error = text;
    return false;
}

// The result is borrowed from o, with no reference added, so it must not be released or outlive o.
// json-c holds a JSON null as a null pointer, so a null member looks absent.
json_object* SkJsonFields::Member(json_object* o, const char* key) {
    json_object* v = nullptr;
    if (!o || !json_object_is_type(o, json_type_object) || !json_object_object_get_ex(o, key, &v))
        return nullptr;
    return v;
}

bool SkJsonFields::IsNumber(json_object* v) {
    return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int);
}

float SkJsonFields::Float(json_object* o, const char* key, float fallback, const char* where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    const double d = json_object_get_double(v);
    // IsNumber is needed because json-c also converts strings to doubles. The size limit keeps the
    // later cast within float.
    if (!IsNumber(v) || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
        Fail("%s: \"%s\" is not a number", where, key);
        return fallback;
    }
    return static_cast<float>(d);
}

int32_t SkJsonFields::Int(json_object* o, const char* key, int32_t fallback, const char* where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    const double d = json_object_get_double(v);
    // Written as a negated range test so that NaN fails too. It must precede the cast, which is
    // undefined outside int32.
    if (!IsNumber(v) || !(d >= -2147483648.0 && d <= 2147483647.0)) {
        Fail("%s: \"%s\" is not an integer", where, key);
        return fallback;
    }
    return static_cast<int32_t>(d);
}

std::string SkJsonFields::Text(json_object* o, const char* key, const char* fallback,
                               const char* where) {
    json_object* v = Member(o, key);
    if (!v) return fallback;
    if (!json_object_is_type(v, json_type_string)) {
        Fail("%s: \"%s\" is not a string", where, key);
        return fallback;
    }
    // Passing the length keeps any zero bytes inside the string.
    return std::string(json_object_get_string(v),
                       static_cast<size_t>(json_object_get_string_len(v)));
}

bool SkJsonFields::HasText(json_object* o, const char* key) const {
    json_object* v = Member(o, key);
    return v && json_object_is_type(v, json_type_string);
}

SkColour SkJsonFields::Colour(json_object* o, const char* key, const char* where) {
    const std::string text = Text(o, key, "", where);
    if (text.empty()) return {};
    // Alpha starts at 255, so six digits give an opaque colour: "ff8000" becomes 255, 128, 0, 255.
    uint32_t channels[4] = {255, 255, 255, 255};
    const size_t n = text.size() / 2;
    bool ok = text.size() == 6 || text.size() == 8;
    for (size_t i = 0; ok && i < n; ++i) {
        const std::string pair = text.substr(2 * i, 2);
        // Both characters are checked first because strtoul would also take a sign or a space, as
        // in "+f".
        ok = std::isxdigit(static_cast<unsigned char>(pair[0])) &&
             std::isxdigit(static_cast<unsigned char>(pair[1]));
        if (ok) channels[i] = static_cast<uint32_t>(std::strtoul(pair.c_str(), nullptr, 16));
    }
    if (!ok) {
        Fail("%s: \"%s\" is not a colour", where, key);
        return {};
    }
    return {static_cast<float>(channels[0]) / 255.0f, static_cast<float>(channels[1]) / 255.0f,
            static_cast<float>(channels[2]) / 255.0f, static_cast<float>(channels[3]) / 255.0f};
}

json_object* SkJsonFields::Array(json_object* o, const char* key, const char* where) {
    json_object* v = Member(o, key);
    if (!v || json_object_is_type(v, json_type_null)) return nullptr;
    if (!json_object_is_type(v, json_type_array)) {
        Fail("%s: \"%s\" is not a list", where, key);
        return nullptr;
    }
    return v;
}

json_object* SkJsonFields::Object(json_object* o, const char* key, const char* where) {
    json_object* v = Member(o, key);
    if (!v || json_object_is_type(v, json_type_null)) return nullptr;
    if (!json_object_is_type(v, json_type_object)) {
        Fail("%s: \"%s\" is not an object", where, key);
        return nullptr;
    }
    return v;
}

float SkJsonFields::Element(json_object* array, size_t i, const char* where) {
    json_object* v = json_object_array_get_idx(array, i);
    const double d = v ? json_object_get_double(v) : 0.0;
    // Elements have no default: a null or an index past the end is an error as well.
    if (!v || !IsNumber(v) || !std::isfinite(d) ||
        std::fabs(d) > std::numeric_limits<float>::max()) {
        Fail("%s: element %zu is not a number", where, i);
        return 0;
    }
    return static_cast<float>(d);
}

// The skeleton JSON reader's field access: typed members read with a
// default when absent, and the first problem kept as the reader's error
// (later problems are not reported over it).
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <string>

#include "engine/effects/skeleton/skeleton_data.h"

class SkJsonFields {
public:
    explicit SkJsonFields(std::string* error) : m_error(error) {}

    bool Failed() const { return m_failed; }
    // Records the first problem; always false.
    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static json_object* Member(json_object* o, const char* key);
    static bool IsNumber(json_object* v);
    // A finite number, the default when absent.
    float Float(json_object* o, const char* key, float fallback, const char* where);
    int32_t Int(json_object* o, const char* key, int32_t fallback, const char* where);
    // A string, the default when absent (null counts as absent).
    std::string Text(json_object* o, const char* key, const char* fallback, const char* where);
    bool HasText(json_object* o, const char* key) const;
    // "rrggbbaa" or "rrggbb"; white when absent.
    SkColour Colour(json_object* o, const char* key, const char* where);
    // An array member (absent: null, not an error); an object member likewise.
    json_object* Array(json_object* o, const char* key, const char* where);
    json_object* Object(json_object* o, const char* key, const char* where);
    // Element i of an array as a finite number.
    float Element(json_object* array, size_t i, const char* where);

private:
    std::string* m_error;
    bool m_failed = false;
};

// The "animations" member of the document into data (bones, slots and
// events already read).
bool SkJson_ReadAnimations(json_object* root, SkSkeletonData* data, SkJsonFields& fields);

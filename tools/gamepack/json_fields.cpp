/*
 * Turns JSON text into a json-c tree and reads typed values out of it, gathering complaints
 * instead of stopping at the first. JsonDocument owns the tree; Fields only borrows one object
 * inside it, so the document must outlive each Fields and must not be parsed into again while one
 * is in use. The getters look a key up through Get, check its type and, on a mismatch, add a
 * message under the current place name to the Messages the caller shares between readers. Since a
 * bad field still yields a usable result, the caller has to look at the message list to learn
 * whether the description was good.
 */
#include "tools/gamepack/json_fields.h"

#include <json-c/json_object_iterator.h>

#include <algorithm>
#include <cstring>

namespace gamepack {

// Dropping the root's reference releases the tree below it, so pointers taken from Root() or a
// Fields end here unless someone took a reference of their own.
JsonDocument::~JsonDocument() {
    if (m_root) json_object_put(m_root);
}

// Replaces the held document only on success; after a failure the earlier tree is still there.
bool JsonDocument::Parse(const std::string& text, std::string* error) {
    json_tokener* tok = json_tokener_new();
    if (tok == nullptr) {
        *error = "out of memory";
        return false;
    }
    json_object* root = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
    json_tokener_error status = json_tokener_get_error(tok);
    size_t end = json_tokener_get_parse_end(tok);
    if (status == json_tokener_success && end < text.size()) {
        // Only blanks may follow the document.
        const size_t rest = text.find_first_not_of(" \t\r\n", end);
        if (rest != std::string::npos) {
            status = json_tokener_error_parse_unexpected;
            end = rest;
        }
    } else if (status == json_tokener_continue) {
        // The tokener is asking for more input, but the whole text was given, so this is an early
        // end.
        status = json_tokener_error_parse_eof;
    }
    // Status and end were read before this, as they belong to the tokener; the root has its own
    // reference and survives.
    json_tokener_free(tok);
    if (status != json_tokener_success) {
        // A root exists here when a complete value was followed by something other than blanks.
        if (root) json_object_put(root);
        end = std::min(end, text.size());
        const size_t line =
            1 + static_cast<size_t>(std::count(text.begin(), text.begin() + end, '\n'));
        const size_t lineStart = text.rfind('\n', end == 0 ? 0 : end - 1);
        const size_t column =
            end - (lineStart == std::string::npos || end == 0 ? 0 : lineStart + 1) + 1;
        *error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                 json_tokener_error_desc(status);
        return false;
    }
    if (m_root) json_object_put(m_root);
    m_root = root;
    return true;
}

// A value of another type is reported once here and then treated as no object: getters find
// nothing and required fields stay quiet. A null object gives no message at all. The messages are
// held by reference and must outlive this reader.
Fields::Fields(json_object* object, std::string where, Messages& messages)
    : m_object(object && json_object_is_type(object, json_type_object) ? object : nullptr),
      m_where(std::move(where)),
      m_messages(messages) {
    if (object != nullptr && m_object == nullptr) Error("must be a JSON object");
}

// json-c stores a JSON null as a null pointer, so a key set to null looks the same as an absent
// one to the getters.
json_object* Fields::Get(const char* key) const {
    json_object* value = nullptr;
    if (m_object == nullptr || !json_object_object_get_ex(m_object, key, &value)) return nullptr;
    return value;
}

// Asks for the key and not its value, so unlike Get it is true for a key set to null.
bool Fields::Has(const char* key) const {
    json_object* value = nullptr;
    return m_object != nullptr && json_object_object_get_ex(m_object, key, &value);
}

std::optional<int64_t> Fields::Integer(const char* key, int64_t low, int64_t high, bool required) {
    json_object* v = Get(key);
    if (v == nullptr) {
        // Without an object the constructor has already complained, or was given null; naming each
        // missing field would only add noise.
        if (required && m_object) Error(std::string("\"") + key + "\" is missing");
        return std::nullopt;
    }
    // A number written with a decimal point, such as 3.0, is a double to json-c and is refused.
    if (!json_object_is_type(v, json_type_int)) {
        Error(std::string("\"") + key + "\" must be a whole number");
        return std::nullopt;
    }
    // json-c clamps values beyond 64 bits; the range check below refuses them.
    const int64_t n = json_object_get_int64(v);
    if (n < low || n > high) {
        Error(std::string("\"") + key + "\" is " + std::to_string(n) + ", outside " +
              std::to_string(low) + " .. " + std::to_string(high));
        return std::nullopt;
    }
    return n;
}

// The bounds are 32-bit, so the narrowing loses nothing. The fallback itself is not held to the
// range.
int32_t Fields::Int32(const char* key, int32_t fallback, int32_t low, int32_t high) {
    const std::optional<int64_t> n = Integer(key, low, high);
    return n ? static_cast<int32_t>(*n) : fallback;
}

double Fields::Number(const char* key, double fallback) {
    json_object* v = Get(key);
    if (v == nullptr) return fallback;
    if (!json_object_is_type(v, json_type_int) && !json_object_is_type(v, json_type_double)) {
        Error(std::string("\"") + key + "\" must be a number");
        return fallback;
    }
    return json_object_get_double(v);
}

bool Fields::Bool(const char* key, bool fallback) {
    json_object* v = Get(key);
    if (v == nullptr) return fallback;
    if (!json_object_is_type(v, json_type_boolean)) {
        Error(std::string("\"") + key + "\" must be true or false");
        return fallback;
    }
    return json_object_get_boolean(v) != 0;
}

std::optional<std::string> Fields::String(const char* key, bool required) {
    json_object* v = Get(key);
    if (v == nullptr) {
        if (required && m_object) Error(std::string("\"") + key + "\" is missing");
        return std::nullopt;
    }
    if (!json_object_is_type(v, json_type_string)) {
        Error(std::string("\"") + key + "\" must be a text");
        return std::nullopt;
    }
    // The length is passed along so that a text holding an escaped zero character is not cut off
    // there.
    return std::string(json_object_get_string(v),
                       static_cast<size_t>(json_object_get_string_len(v)));
}

// The fallback's size sets how many numbers are required: with a fallback of three, [1, 2] is
// refused. It is all or nothing, as one bad element gives back the whole fallback with a single
// message.
std::vector<int32_t> Fields::Int32Array(const char* key, std::vector<int32_t> fallback, int32_t low,
                                        int32_t high) {
    json_object* v = Get(key);
    if (v == nullptr) return fallback;
    const size_t count = fallback.size();
    const std::string wanted = std::string("\"") + key + "\" must be a list of " +
                               std::to_string(count) + " whole numbers";
    if (!json_object_is_type(v, json_type_array) || json_object_array_length(v) != count) {
        Error(wanted);
        return fallback;
    }
    std::vector<int32_t> out;
    for (size_t i = 0; i < count; ++i) {
        json_object* e = json_object_array_get_idx(v, i);
        // The 0 is a filler for elements of another type; the type test on the next line refuses
        // those whatever the range.
        const int64_t n = json_object_is_type(e, json_type_int) ? json_object_get_int64(e) : 0;
        if (!json_object_is_type(e, json_type_int) || n < low || n > high) {
            Error(wanted + " from " + std::to_string(low) + " to " + std::to_string(high));
            return fallback;
        }
        out.push_back(static_cast<int32_t>(n));
    }
    return out;
}

// The result still belongs to the document and must not be released by the caller.
json_object* Fields::Array(const char* key) {
    json_object* v = Get(key);
    if (v != nullptr && !json_object_is_type(v, json_type_array)) {
        Error(std::string("\"") + key + "\" must be a list");
        return nullptr;
    }
    return v;
}

json_object* Fields::Object(const char* key) {
    json_object* v = Get(key);
    if (v != nullptr && !json_object_is_type(v, json_type_object)) {
        Error(std::string("\"") + key + "\" must be a JSON object");
        return nullptr;
    }
    return v;
}

// Goes through all keys, so several misspelt ones are reported in one run.
void Fields::CheckKeys(std::initializer_list<const char*> allowed,
                       std::initializer_list<const char*> later) {
    if (m_object == nullptr) return;
    json_object_iterator it = json_object_iter_begin(m_object);
    const json_object_iterator end = json_object_iter_end(m_object);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        const char* key = json_object_iter_peek_name(&it);
        const auto same = [key](const char* k) { return std::strcmp(k, key) == 0; };
        if (std::any_of(allowed.begin(), allowed.end(), same)) continue;
        if (std::any_of(later.begin(), later.end(), same))
            Error(std::string("\"") + key + "\" is not supported yet");
        else
            Error(std::string("unknown key \"") + key + "\"");
    }
}

// The index counts from 0: "objects" and 2 give "objects[2]".
std::string ElementName(const std::string& where, size_t index) {
    return where + "[" + std::to_string(index) + "]";
}

}  // namespace gamepack

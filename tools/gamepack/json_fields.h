// Checked reading of a JSON description (json-c): typed fields with ranges,
// unknown keys reported, every message naming where it was found
// ("objects[2] (obj_player): depth must be a whole number").
#pragma once

#include <json-c/json.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace gamepack {

// Owns a parsed document.
class JsonDocument {
public:
    JsonDocument() = default;
    ~JsonDocument();
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    // False with "line L, column C: reason" for text that is not JSON.
    bool Parse(const std::string& text, std::string* error);
    json_object* Root() const { return m_root; }

private:
    json_object* m_root = nullptr;
};

class Messages {
public:
    void Add(const std::string& where, const std::string& what) {
        list.push_back(where.empty() ? what : where + ": " + what);
    }
    std::vector<std::string> list;
};

// The fields of one JSON object. A getter reports a field of the wrong type
// or out of range and returns its fallback; an absent field gives the
// fallback quietly unless it is required.
class Fields {
public:
    Fields(json_object* object, std::string where, Messages& messages);

    bool IsObject() const { return m_object != nullptr; }
    const std::string& Where() const { return m_where; }
    void SetWhere(std::string where) { m_where = std::move(where); }
    void Error(const std::string& what) { m_messages.Add(m_where, what); }

    bool Has(const char* key) const;
    // The value itself (null when absent), for fields of more than one type.
    json_object* Raw(const char* key) const { return Get(key); }
    std::optional<int64_t> Integer(const char* key, int64_t low, int64_t high,
                                   bool required = false);
    int32_t Int32(const char* key, int32_t fallback, int32_t low = INT32_MIN,
                  int32_t high = INT32_MAX);
    double Number(const char* key, double fallback);
    bool Bool(const char* key, bool fallback);
    std::optional<std::string> String(const char* key, bool required = false);
    // count whole numbers in [low, high]; the fallback when absent or wrong.
    std::vector<int32_t> Int32Array(const char* key, std::vector<int32_t> fallback,
                                    int32_t low = INT32_MIN, int32_t high = INT32_MAX);
    // An array field (null when absent or not an array, the latter reported).
    json_object* Array(const char* key);
    json_object* Object(const char* key);

    // Reports every key outside allowed; keys in later are named as not
    // supported yet.
    void CheckKeys(std::initializer_list<const char*> allowed,
                   std::initializer_list<const char*> later = {});

private:
    json_object* Get(const char* key) const;

    json_object* m_object;
    std::string m_where;
    Messages& m_messages;
};

// "where[i]" for an element of an array named where.
std::string ElementName(const std::string& where, size_t index);

}  // namespace gamepack

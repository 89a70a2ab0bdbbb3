// Writes the seed corpus of the script runtime's JSON.parse fuzzer into DIR.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::vector<std::pair<const char*, std::string>> seeds = {
        {"object", R"({"name": "zombie", "hp": 120, "tags": ["slow", "loud"], "pos": {"x": 1.5, "y": -2e3}})"},
        {"array", " [1, 2.5, -0, 1e400, true, false, null, \"x\", [], {}] "},
        {"escapes", R"(["\u00e9\u20ac\ud83d\ude00", "\/\\\b\f\n\r\t\"", "\u0000tail"])"},
        {"numbers", "[3000000000, -9007199254740993, 12345678901234567890, 0.1, 5e-324, 1.7976931348623157e308]"},
        {"repeated", R"({"a": 1, "a": {"a": [1, {"a": 2}]}, "": 0, "[[PrimitiveValue]]": 3})"},
        {"reordered", "{\">Z\": 1, \"a\": {\"a\": [1, {\"\r\": 2}]}, \"\": 0, \"[[PrimitiveValue]]\": 3}"},
        {"nested", std::string(31, '[') + "1" + std::string(31, ']')},
        {"trailing", "{\"a\": 1} x"},
        {"lenient", "['single', 01, NaN, Infinity, -Infinity]"},
        {"truncated", "{\"a\": [1, 2, {\"b\": \"unterminated"},
        {"scalar", "true"},
    };
    // The first seed that cannot be written ends the run with status 1, and the later ones are not
    // tried.
    for (const auto& [name, text] : seeds) {
        if (!Seed_Write(dir, name, text)) return 1;
    }
    return 0;
}

// A plain INI reader for the benchmarks' yardsticks: the text's sections,
// keys and values copied into ordered maps of strings, the way a small
// program without the engine would hold an INI document. It takes the same
// text forms as the engine's documents ("[section]", "key = value", values
// in quotes, ';' and '#' comments, CR LF or LF lines); a later key of the
// same name replaces an earlier one.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <string_view>

using PlainIniSection = std::map<std::string, std::string, std::less<>>;
using PlainIni = std::map<std::string, PlainIniSection, std::less<>>;

inline std::string_view PlainIni_Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

inline PlainIni PlainIni_Parse(std::string_view text) {
    PlainIni ini;
    PlainIniSection* section = nullptr;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = PlainIni_Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            if (close != std::string_view::npos)
                section = &ini[std::string(line.substr(1, close - 1))];
            continue;
        }
        const size_t equals = line.find('=');
        if (!section || equals == std::string_view::npos) continue;
        const std::string_view key = PlainIni_Trim(line.substr(0, equals));
        std::string_view value = PlainIni_Trim(line.substr(equals + 1));
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            const size_t close = value.find(value.front(), 1);
            value = value.substr(1, close == std::string_view::npos ? value.size() - 1 : close - 1);
        } else {
            value = PlainIni_Trim(value.substr(0, value.find_first_of(";#")));
        }
        (*section)[std::string(key)] = std::string(value);
    }
    return ini;
}

// The value of section/key, or null.
inline const std::string* PlainIni_Find(const PlainIni& ini, std::string_view section,
                                        std::string_view key) {
    const auto s = ini.find(section);
    if (s == ini.end()) return nullptr;
    const auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

// The whole file with stdio; empty when it cannot be read.
inline std::string PlainIni_ReadFile(const char* path) {
    std::string bytes;
    FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

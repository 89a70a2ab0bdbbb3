#include "engine/graphics/shader_text.h"

std::vector<std::string> Shader_Text_Lines(const std::string& source) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i + 1 < source.size() && source[i + 1] != '\n') ++i;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            if (end == std::string::npos) return {};  // unterminated: no program
            // A comment splits tokens as a space would; removed, it must not
            // join them, and a line break inside it still ends a line.
            if (source.find('\n', i) < end) lines.emplace_back();
            i = end + 1;
        } else if (c == '\n' || c == '\r') {
            lines.emplace_back();
        } else if (c != ' ' && c != '\t' && c != '\f' && c != '\v') {
            lines.back() += c;
        }
    }
    std::vector<std::string> kept;
    for (std::string& l : lines)
        if (!l.empty()) kept.push_back(std::move(l));
    return kept;
}

size_t Shader_Text_Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

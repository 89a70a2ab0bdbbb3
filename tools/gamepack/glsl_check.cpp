// The GLSL source check (see glsl_check.h).
#include "tools/gamepack/glsl_check.h"

#include <cctype>
#include <regex>
#include <sstream>

namespace gamepack {

namespace {

// The source with comments blanked (line breaks kept); false for a block
// comment without its end.
bool StripComments(const std::string& source, std::string* out, int* badLine) {
    *out = source;
    // Blanks replace a comment in place, so the copy has the source's length and line breaks, and
    // a line number counted in it holds for the source too.
    int line = 1;
    for (size_t i = 0; i < out->size(); ++i) {
        const char c = source[i];
        if (c == '\n') ++line;
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i < source.size() && source[i] != '\n') (*out)[i++] = ' ';
            // The inner loop stops on the line feed; stepping back one lets the for loop land on
            // it and count it.
            --i;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const int start = line;
            const size_t end = source.find("*/", i + 2);
            if (end == std::string::npos) {
                *badLine = start;
                return false;
            }
            // Lines are counted here because the outer loop jumps over the whole comment.
            for (size_t k = i; k < end + 2; ++k) {
                if (source[k] == '\n')
                    ++line;
                else
                    (*out)[k] = ' ';
            }
            i = end + 1;
        }
    }
    return true;
}

}  // namespace

// Comments go first, so that brackets and words inside them count for nothing in the later steps.
// The first failure returns at once, and *why is left alone on success.
bool GlslCheck(const std::string& source, std::string* why) {
    std::string code;
    int bad = 0;
    if (!StripComments(source, &code, &bad)) {
        *why = "line " + std::to_string(bad) + ": a comment is not closed";
        return false;
    }
    std::string open;
    // Runs parallel to open: both are pushed and popped together, so the back of each describes
    // the same bracket.
    std::vector<int> openLines;
    int line = 1;
    for (char c : code) {
        if (c == '\n') ++line;
        if (c == '(' || c == '{' || c == '[') {
            open.push_back(c);
            openLines.push_back(line);
        } else if (c == ')' || c == '}' || c == ']') {
            const char want = c == ')' ? '(' : c == '}' ? '{' : '[';
            if (open.empty()) {
                *why = "line " + std::to_string(line) + ": '" + c + "' closes nothing open";
                return false;
            }
            // Only the innermost open bracket may be closed. For "(]" the wanted opener is '[' but
            // the back is '(', so the pair is refused as crossed.
            if (open.back() != want) {
                *why = "line " + std::to_string(line) + ": '" + c + "' does not close the '" +
                       open.back() + "' of line " + std::to_string(openLines.back());
                return false;
            }
            open.pop_back();
            openLines.pop_back();
        }
    }
    if (!open.empty()) {
        *why =
            "line " + std::to_string(openLines.back()) + ": '" + open.back() + "' is never closed";
        return false;
    }
    std::istringstream lines(code);
    line = 0;
    for (std::string text; std::getline(lines, text);) {
        ++line;
        const size_t at = text.find_first_not_of(" \t");
        if (at == std::string::npos || text.compare(at, 8, "#version") != 0) continue;
        std::istringstream words(text.substr(at + 8));
        std::string version;
        // Takes just the first word after the directive: "120" passes, while a bare "#version"
        // leaves the word empty and is refused. A source without the directive passes this loop.
        words >> version;
        if (version != "120") {
            *why = "line " + std::to_string(line) + ": #version " + version +
                   " (the runner compiles GLSL 1.20)";
            return false;
        }
    }
    if (!std::regex_search(code, std::regex(R"(\bvoid\s+main\s*\(\s*(void)?\s*\))"))) {
        *why = "no \"void main()\"";
        return false;
    }
    return true;
}

std::vector<std::string> GlslAttributes(const std::string& source) {
    std::string code;
    int bad = 0;
    StripComments(source, &code, &bad);
    std::vector<std::string> names;
    // The lazy group takes words between "attribute" and the type: in "attribute highp vec3 pos;"
    // it takes "highp", the next word is "vec3" and "pos" is captured. The iterator refers to this
    // regex, so it must outlive the loop.
    const std::regex declaration(R"(\battribute\s+(?:\w+\s+)*?\w+\s+(\w+)\s*;)");
    for (std::sregex_iterator it(code.begin(), code.end(), declaration), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

}  // namespace gamepack

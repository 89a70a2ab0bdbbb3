// Scanning the compiled game's sources (see game_sources.h).
#include "tools/gamepack/game_sources.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <vector>

#include "engine/support/file_reader.h"

namespace gamepack {

namespace {

// C++ keywords and alternative tokens, and macros of the standard headers
// that a variable name could meet.
const std::set<std::string>& Reserved() {
    // Built on the first call and shared afterwards. CppName and ScriptName both consult it, so
    // adding a word changes the spelling in both directions.
    static const std::set<std::string> words = [] {
        // Adjacent literals are joined without a separator, so each line but the last needs its
        // closing blank, or two words would merge into one.
        std::istringstream text(
            "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t "
            "char16_t char32_t class compl concept const consteval constexpr constinit const_cast "
            "continue co_await co_return co_yield decltype default delete do double dynamic_cast "
            "else enum explicit export extern false float for friend goto if inline int long "
            "mutable namespace new noexcept not not_eq nullptr operator or or_eq private "
            "protected public register reinterpret_cast requires return short signed sizeof "
            "static static_assert static_cast struct switch template this thread_local throw true "
            "try typedef typeid typename union unsigned using virtual void volatile wchar_t while "
            "xor xor_eq NULL EOF errno assert stdin stdout stderr BUFSIZ FILENAME_MAX RAND_MAX "
            "EXIT_SUCCESS EXIT_FAILURE INFINITY NAN HUGE_VAL M_PI M_E linux unix major minor");
        std::set<std::string> set;
        for (std::string word; text >> word;) set.insert(word);
        return set;
    }();
    return words;
}

bool IsIdentStart(char c) {
    // The cast matters because isalpha is undefined for negative values, which bytes above 127
    // have where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdent(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The text with comments and string and character literals blanked out
// (line breaks kept), so that names inside them are not taken as uses.
std::string Code(const std::string& text) {
    // The copy keeps the text's length and each character's position. Decisions are read from
    // text, not from out, whose characters are being overwritten.
    std::string out = text;
    enum { Plain, Line, Block, Quote } state = Plain;
    char quote = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        auto blank = [&](size_t k) {
            if (k < out.size() && out[k] != '\n') out[k] = ' ';
        };
        switch (state) {
            case Plain:
                if (c == '/' && next == '/') {
                    state = Line;
                    blank(i);
                } else if (c == '/' && next == '*') {
                    state = Block;
                    blank(i);
                    blank(++i);
                } else if (c == '"' || c == '\'') {
                    state = Quote;
                    quote = c;
                }
                break;
            case Line:
                if (c == '\n') state = Plain;
                blank(i);
                break;
            case Block:
                if (c == '*' && next == '/') {
                    state = Plain;
                    blank(i);
                    blank(++i);
                } else {
                    blank(i);
                }
                break;
            case Quote:
                // An escaped character is blanked along with its backslash, so the \" inside a
                // literal does not end it, and a backslash at a line's end continues it.
                if (c == '\\' && next != '\0') {
                    blank(i);
                    // A line end also closes the literal, so an unpaired quote, such as the
                    // apostrophe in 1'000, blanks no more than the rest of its line.
                    blank(++i);
                } else if (c == quote || c == '\n') {
                    state = Plain;
                } else {
                    blank(i);
                }
                break;
        }
    }
    return out;
}

bool IsCompiledFunctionName(const std::string& name) {
    static const char* const kPrefixes[] = {"vtl_Script_", "vtl_Object_", "vtl_Room_",
                                            "vtl_RoomCC_", "Timeline_",   "vtl_GlobalInit_"};
    return std::any_of(std::begin(kPrefixes), std::end(kPrefixes), [&](const char* p) {
        const size_t n = std::char_traits<char>::length(p);
        // The strict comparison asks for at least one character after the prefix: "vtl_Room_"
        // alone does not count.
        return name.size() > n && name.compare(0, n, p) == 0;
    });
}

// Returns the text's size when only blanks remain, and an i already past the end unchanged, so
// callers must test the result before indexing.
size_t SkipBlanks(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

}  // namespace

std::string CppName(const std::string& name) {
    return Reserved().count(name) ? name + "_" : name;
}

std::string ScriptName(const std::string& cppName) {
    // The underscore is dropped only when the rest is a reserved word: "delete_" becomes "delete",
    // while "hp_" is a name of its own and stays.
    if (cppName.size() > 1 && cppName.back() == '_' &&
        Reserved().count(cppName.substr(0, cppName.size() - 1)))
        return cppName.substr(0, cppName.size() - 1);
    return cppName;
}

void ScanSourceText(const std::string& text, const std::string& file, GameSources* out) {
    const std::string code = Code(text);
    size_t i = 0;
    while (i < code.size()) {
        // A word must start at the beginning of a token; otherwise the "bv" in "2bv" or in "abv"
        // would be taken for the prefix.
        if (!IsIdentStart(code[i]) || (i > 0 && IsIdent(code[i - 1]))) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < code.size() && IsIdent(code[end])) ++end;
        const std::string word = code.substr(i, end - i);
        // Moved on before the branches, so that every continue below makes progress.
        i = end;
        if (word == "bv" || word == "uv" || word == "bf") {
            size_t at = SkipBlanks(code, end);
            // Blanks, line breaks and blanked comments may stand around the colons, so "uv :: hp"
            // counts as a use of hp. At the text's end, compare is still valid and simply finds no
            // match.
            if (code.compare(at, 2, "::") != 0) continue;
            at = SkipBlanks(code, at + 2);
            size_t nameEnd = at;
            while (nameEnd < code.size() && IsIdent(code[nameEnd])) ++nameEnd;
            if (nameEnd == at || !IsIdentStart(code[at])) continue;
            // Stored under the script's spelling: uv::delete_ is recorded as "delete".
            const std::string name = ScriptName(code.substr(at, nameEnd - at));
            (word == "bv"   ? out->builtinVariables
             : word == "uv" ? out->userVariables
                            : out->builtinFunctions)
                .insert(name);
            i = nameEnd;
        } else if (IsCompiledFunctionName(word)) {
            // A definition: the name, its parameter list, then a body.
            size_t at = SkipBlanks(code, end);
            if (at >= code.size() || code[at] != '(') continue;
            int depth = 0;
            // Counts nesting so that parentheses inside the parameter list, as in void (*f)(int),
            // do not end it early. If the list never closes, at runs past the end and the test
            // below fails.
            for (; at < code.size(); ++at) {
                if (code[at] == '(') ++depth;
                if (code[at] == ')' && --depth == 0) break;
            }
            at = SkipBlanks(code, at + 1);
            // The brace tells a definition from a declaration or call, which goes on with
            // something else. emplace keeps the first file found, so a repeat goes to
            // redefinitions. The scan resumes right after the name, so uses in the parameters and
            // body are still collected.
            if (at < code.size() && code[at] == '{' && !out->definitions.emplace(word, file).second)
                out->redefinitions.emplace_back(word, file);
        }
    }
}

bool ScanGameSources(const std::string& folder, GameSources* out, Messages& messages) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        messages.Add(folder, "is not a folder of game sources");
        return false;
    }
    std::vector<fs::path> files;
    // The error code forms take the place of exceptions. A failed step ends the loop and is
    // reported below, so a partial list is never scanned.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (it->is_regular_file() && (p.extension() == ".cpp" || p.extension() == ".h"))
            files.push_back(p);
    }
    if (ec) {
        messages.Add(folder, "cannot be listed (" + ec.message() + ")");
        return false;
    }
    // Directory order is unspecified; sorting makes it repeatable which of two definitions counts
    // as the first and in what order messages appear.
    std::sort(files.begin(), files.end());
    const size_t before = messages.list.size();
    // out may already hold earlier folders' results, so only redefinitions added from here on are
    // reported, not the old ones again.
    const size_t redefinedBefore = out->redefinitions.size();
    for (const fs::path& p : files) {
        std::string text, error;
        if (!File_ReadText(p.c_str(), FileKind::ToolInput, &text, &error)) {
            // An unreadable file is reported and the others are still scanned; its message makes
            // the result false.
            messages.Add(p.string(), "cannot be read (" + error + ")");
            continue;
        }
        ScanSourceText(text, p.string(), out);
    }
    for (size_t i = redefinedBefore; i < out->redefinitions.size(); ++i) {
        const auto& [name, file] = out->redefinitions[i];
        // The lookup cannot fail, because a redefinition is recorded only when its name is already
        // in definitions.
        messages.Add(file, name + " is defined here and in " + out->definitions.at(name) +
                               " (a stub listed in stubs.txt and a real body at once?)");
    }
    // Looks at everything gathered so far, not just this folder's names, so bv::hp in one folder
    // and uv::hp in a later one are caught as a clash.
    for (const std::string& name : out->userVariables)
        if (out->builtinVariables.count(name))
            messages.Add(folder, "\"" + name + "\" is used both as bv::" + CppName(name) +
                                     " and as uv::" + CppName(name));
    return messages.list.size() == before;
}

}  // namespace gamepack

// Writes the program's own gamepad mapping text at build time: the mappings
// SDL carries for Linux, as the installed SDL2 gives them back (GUID, name,
// bindings, "platform:Linux"), one line each in SDL's order, after a comment
// line. Mappings the user's environment would add (SDL_GAMECONTROLLERCONFIG
// and its file) are kept out, and so are the ones SDL makes up for pads that
// happen to be plugged into the build machine: those are the last of SDL's
// list and carry a connected pad's GUID.
//
// A binding of one of the runner's 21 controls whose value the runner's
// parser refuses (SDL's half-axis forms "+a1" and "-a0") is left out of its
// line: the control stays unbound either way, and a start logs nothing for
// it. An inverted axis ("a2~") stays: the parser reads past its tilde.
//
// make_gamepad_mappings <out.cpp>
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <set>
#include <string>
#include <vector>

namespace {

// A C++ string literal of the line and its line feed: quotes, backslashes
// and bytes outside printable ASCII escaped (octal, three digits, so the
// next character never joins the escape).
std::string Literal(const std::string& line) {
    std::string out = "    \"";
    for (const unsigned char c : line + "\n") {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"\n";
}

std::string GuidOf(const std::string& mapping) {
    return mapping.substr(0, mapping.find(','));
}

// The control keys the runner binds (any case), as its parser names them.
constexpr const char* kControls[] = {
    "a",        "b",         "x",     "y",     "leftshoulder", "rightshoulder", "lefttrigger",
    "righttrigger", "guide", "start", "leftstick", "rightstick", "dpup",      "dpdown",
    "dpleft",   "dpright",   "leftx", "lefty", "rightx",       "righty",        "back"};

bool IsControl(const std::string& key) {
    for (const char* control : kControls)
        if (strcasecmp(key.c_str(), control) == 0) return true;
    return false;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value forms the runner's parser takes: "b" or "a", an optional sign
// and digits (none read 0) within 32 bits, anything after them ignored; "h",
// one digit, "." and the mask's digits within 32 bits.
bool RunnerTakes(const std::string& value) {
    size_t at = 1;
    if (value.empty()) return false;
    if (value[0] == 'b' || value[0] == 'a') {
        if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
    } else if (value[0] == 'h') {
        if (value.size() < 4 || !IsDigit(value[1]) || value[2] != '.' || !IsDigit(value[3]))
            return false;
        at = 3;
    } else {
        return false;
    }
    long long number = 0;
    for (; at < value.size() && IsDigit(value[at]); ++at)
        if ((number = number * 10 + (value[at] - '0')) > 0x7FFFFFFF) return false;
    return true;
}

// The mapping without the bindings of runner controls that the runner would
// refuse. The GUID and the name are the first two fields and are kept whole;
// an empty value is kept (the runner skips it quietly).
std::string WithoutRefusedBindings(const std::string& mapping) {
    const size_t name = mapping.find(',');
    const size_t fields = name == std::string::npos ? name : mapping.find(',', name + 1);
    if (fields == std::string::npos) return mapping;
    std::string out = mapping.substr(0, fields);
    size_t at = fields + 1;
    while (at < mapping.size()) {
        size_t end = mapping.find(',', at);
        if (end == std::string::npos) end = mapping.size();
        const std::string field = mapping.substr(at, end - at);
        at = end + 1;
        const size_t colon = field.find(':');
        if (colon != std::string::npos && colon + 1 < field.size() &&
            IsControl(field.substr(0, colon)) && !RunnerTakes(field.substr(colon + 1)))
            continue;
        out += ',' + field;
    }
    if (mapping.back() == ',') out += ',';
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_gamepad_mappings <out.cpp>\n");
        return 2;
    }
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "make_gamepad_mappings: SDL: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<std::string> mappings;
    for (int i = 0; i < SDL_GameControllerNumMappings(); ++i) {
        char* m = SDL_GameControllerMappingForIndex(i);
        if (m) mappings.emplace_back(m);
        SDL_free(m);
    }
    std::set<std::string> connected;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
        connected.insert(guid);
    }
    while (!mappings.empty() && connected.count(GuidOf(mappings.back()))) mappings.pop_back();
    SDL_version version;
    SDL_GetVersion(&version);
    SDL_Quit();
    if (mappings.empty()) {
        std::fprintf(stderr, "make_gamepad_mappings: SDL gave no mappings\n");
        return 1;
    }

    FILE* out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated by make_gamepad_mappings from SDL %d.%d.%d: do not edit.\n"
                 "#include \"engine/shell/gamepad_mappings.h\"\n\n"
                 "namespace {\n\nconstexpr char kBuiltinText[] =\n",
                 version.major, version.minor, version.patch);
    std::fputs(Literal("# Linux").c_str(), out);
    for (const std::string& m : mappings)
        std::fputs(Literal(WithoutRefusedBindings(m)).c_str(), out);
    std::fprintf(out,
                 "    ;\n\n}  // namespace\n\n"
                 "const char* GamepadMappings_BuiltinText() {\n    return kBuiltinText;\n}\n");
    const bool ok = std::fclose(out) == 0;
    if (!ok) std::perror(argv[1]);
    return ok ? 0 : 1;
}

/*
 * Turns a text script into a list of input events and plays them back by step number.
 * InputScript_Load checks and reads a file and hands its text to InputScript_Parse, which splits
 * lines into words and has ParseLine check them one by one. InputScript_Feed then sends the events
 * that are due to the keyboard, the mouse and, through InputScriptHooks, the gamepad. The parser
 * keeps steps from going back, and the feeding relies on that order. The caller holds the position
 * in the list between calls.
 */
#include "engine/shell/input_script.h"

#include <sys/stat.h>

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/console.h"

// A hook may be unset; InputScript_Feed tests each one before calling it.
CInputScriptHooks InputScriptHooks;

namespace {

constexpr std::streamoff kMaxScriptBytes = 4 << 20;
// These limits are repeated as digits in the error texts of ParseLine, so both must change
// together.
constexpr int32_t kPadDevices = 12;
constexpr int32_t kPadButtons = 32;
constexpr int32_t kPadAxes = 6;
// The view's button numbers.
constexpr int32_t kViewLeft = 1, kViewMiddle = 2, kViewRight = 3;

struct NamedKey {
    const char* name;
    int32_t key;
};
// Names are in lower case because InputScript_KeyCode lowers its input before comparing. Letters,
// digits and f1 to f12 are worked out there and need no row.
constexpr NamedKey kKeys[] = {
    {"backspace", 8}, {"tab", 9},        {"enter", 13},     {"shift", 16},  {"control", 17},
    {"alt", 18},      {"pause", 19},     {"escape", 27},    {"space", 32},  {"pageup", 33},
    {"pagedown", 34}, {"end", 35},       {"home", 36},      {"left", 37},   {"up", 38},
    {"right", 39},    {"down", 40},      {"insert", 45},    {"delete", 46}, {"lshift", 160},
    {"rshift", 161},  {"lcontrol", 162}, {"rcontrol", 163}, {"lalt", 164},  {"ralt", 165},
};

std::string Lower(std::string s) {
    // The cast to unsigned char is required: tolower is undefined for the negative values that
    // bytes above 127 can have as char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The whole word must be a number: "12" passes, while "12x", "+12" and an empty word fail. After a
// failure *out may already have been written, as "12x" stores 12, so callers must not use it then.
template <typename T>
bool Number(const std::string& text, T* out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && p == end;
}

int32_t ViewButton(const std::string& name) {
    if (name == "left") return kViewLeft;
    if (name == "right") return kViewRight;
    if (name == "middle") return kViewMiddle;
    return 0;
}

// Recognises an event by its words and their exact number, so an extra word makes it unknown. Each
// return of false must set *why, since InputScript_Parse judges a line by that text and not by the
// result. The event may be half filled after a failure.
bool ParseLine(const std::vector<std::string>& w, InputScriptEvent* e, std::string* why) {
    if (w.size() < 3 || !Number(w[0], &e->step) || e->step < 1) {
        *why = "a step number of 1 or more and an event expected";
        return false;
    }
    const std::string& what = w[1];
    if (what == "key" && w.size() == 4 && (w[2] == "down" || w[2] == "up")) {
        e->kind = w[2] == "down" ? InputScriptKind::KeyDown : InputScriptKind::KeyUp;
        e->a = InputScript_KeyCode(w[3]);
        // InputScript_KeyCode gives -1 for an unknown name, so the message is set in just the case
        // where the next line returns false.
        if (e->a < 0) *why = "unknown key \"" + w[3] + "\"";
        return e->a >= 0;
    }
    if (what == "mouse" && w.size() == 5 && w[2] == "move") {
        e->kind = InputScriptKind::MouseMove;
        if (Number(w[3], &e->a) && Number(w[4], &e->b)) return true;
        *why = "mouse move X Y expected";
        return false;
    }
    if (what == "mouse" && w.size() == 4 && (w[2] == "down" || w[2] == "up")) {
        e->kind = w[2] == "down" ? InputScriptKind::MouseDown : InputScriptKind::MouseUp;
        e->a = ViewButton(w[3]);
        if (e->a == 0) *why = "left, right or middle expected";
        return e->a != 0;
    }
    if (what == "wheel" && w.size() == 3 && (w[2] == "up" || w[2] == "down")) {
        e->kind = InputScriptKind::Wheel;
        e->a = w[2] == "up" ? 1 : -1;
        return true;
    }
    if (what == "pad" && w.size() == 5 && (w[3] == "down" || w[3] == "up")) {
        e->kind = InputScriptKind::Pad;
        e->down = w[3] == "down";
        if (Number(w[2], &e->a) && Number(w[4], &e->b) && e->a >= 0 && e->a < kPadDevices &&
            e->b >= 0 && e->b < kPadButtons)
            return true;
        *why = "pad DEVICE down|up BUTTON expected (device 0-11, button 0-31)";
        return false;
    }
    if (what == "pad" && w.size() == 6 && w[3] == "axis") {
        e->kind = InputScriptKind::PadAxis;
        double value = 0;
        // A value outside -1..1 (or not a number) is refused, not clamped:
        // a script that asks for it is wrong.
        if (Number(w[2], &e->a) && Number(w[4], &e->b) && Number(w[5], &value) && e->a >= 0 &&
            e->a < kPadDevices && e->b >= 0 && e->b < kPadAxes && value >= -1 && value <= 1) {
            e->value = static_cast<float>(value);
            return true;
        }
        *why = "pad DEVICE axis AXIS VALUE expected (device 0-11, axis 0-5, value -1..1)";
        return false;
    }
    *why = "unknown event \"" + what + "\"";
    return false;
}

}  // namespace

// Returns a key code or -1, ignoring case and one leading "vk_". "a" gives 65, "7" gives 55, "F5"
// gives 111 + 5 = 116, "vk_left" gives 37 and "#65" gives 65, while "#300" and "f13" give -1.
int32_t InputScript_KeyCode(const std::string& name) {
    std::string n = Lower(name);
    if (n.rfind("vk_", 0) == 0) n = n.substr(3);
    if (n.size() > 1 && n[0] == '#') {
        int32_t code = -1;
        return Number(n.substr(1), &code) && code >= 0 && code <= 255 ? code : -1;
    }
    // Tested before the function keys, so a lone "f" is the letter key, 70.
    if (n.size() == 1 && std::isalpha(static_cast<unsigned char>(n[0])))
        return std::toupper(static_cast<unsigned char>(n[0]));
    if (n.size() == 1 && std::isdigit(static_cast<unsigned char>(n[0]))) return n[0];
    int32_t f = 0;
    if (n.size() > 1 && n[0] == 'f' && Number(n.substr(1), &f) && f >= 1 && f <= 12) return 111 + f;
    for (const NamedKey& k : kKeys)
        if (n == k.name) return k.key;
    return -1;
}

bool InputScript_Parse(const std::string& text, std::vector<InputScriptEvent>* events,
                       std::string* error) {
    std::vector<InputScriptEvent> parsed;
    std::string problems;
    std::istringstream lines(text);
    std::string line;
    int32_t number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines are counted too, so that the number in a message is the one an
        // editor shows.
        ++number;
        // A word starting with "#" begins a comment, except the key of a key
        // event ("#65").
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            // In "10 key down #65" three words have been read and the second is "key", so "#65" is
            // kept. In "10 wheel up # note" the second word is "wheel", and the rest is dropped.
            if (word[0] == '#' && !(w.size() == 3 && w[1] == "key")) break;
            w.push_back(word);
        }
        if (w.empty()) continue;
        InputScriptEvent e;
        std::string why;
        // The comparison is with the last accepted event, so a refused line does not move the
        // limit. After step 5, steps 3 and 4 are both refused; another 5 is allowed.
        if (ParseLine(w, &e, &why) && !parsed.empty() && e.step < parsed.back().step)
            why = "steps must not go back";
        // A bad line is left out; the lines around it still play.
        if (!why.empty()) {
            if (!problems.empty()) problems += '\n';
            problems += "line " + std::to_string(number) + ": " + why;
            continue;
        }
        parsed.push_back(e);
    }
    *events = std::move(parsed);
    // *events has been replaced in either case; with problems it holds the good lines, and *error
    // is written only then.
    if (problems.empty()) return true;
    *error = problems;
    return false;
}

bool InputScript_Load(const std::string& path, std::vector<InputScriptEvent>* events,
                      std::string* error) {
    // A folder would open and report a nonsense size; a FIFO would block the
    // open for ever, and a device such as /dev/zero reports size 0 (an
    // empty script) or never ends.
    struct stat st;
    // A path that stat cannot find goes on to the open below, which reports it.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        *error = path + (S_ISDIR(st.st_mode) ? " is a directory" : " is not a regular file");
        return false;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    // The file was opened at its end, so the position is its size; a failed query gives -1.
    // Checking it here keeps the allocation below within kMaxScriptBytes.
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxScriptBytes) {
        *error = path + " is larger than 4 MB";
        return false;
    }
    std::string text(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size)) {
        *error = "cannot read " + path;
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        *error = path + " is not a text file";
        return false;
    }
    if (!InputScript_Parse(text, events, error)) {
        // Each bad line is named with the file.
        std::string named;
        std::istringstream lines(*error);
        for (std::string line; std::getline(lines, line);)
            named += (named.empty() ? "" : "\n") + path + ", " + line;
        *error = named;
        return false;
    }
    return true;
}

// Plays each event whose step has come and leaves *next at the first one still to come. With steps
// 1, 3, 3, 7 and *next at 0, a call for step 3 plays three events and leaves *next at 3. Steps the
// caller skipped are made up in order, and a further call for the same step plays nothing again.
void InputScript_Feed(const std::vector<InputScriptEvent>& events, size_t* next, int64_t step) {
    for (; *next < events.size() && events[*next].step <= step; ++*next) {
        const InputScriptEvent& e = events[*next];
        switch (e.kind) {
            case InputScriptKind::KeyDown:
                FakeKeyDown(e.a);
                break;
            case InputScriptKind::KeyUp:
                FakeKeyUp(e.a);
                break;
            case InputScriptKind::MouseMove:
                ViewInput_MouseMove(e.a, e.b);
                break;
            case InputScriptKind::MouseDown:
            case InputScriptKind::MouseUp: {
                int32_t x = 0, y = 0;
                {
                    // A button line has no coordinates, so the position held now is used. The lock
                    // covers both reads, so x and y belong together, and is released before the
                    // button call.
                    std::lock_guard<std::recursive_mutex> lock(ViewInput.lock);
                    x = ViewInput.state.mouseX;
                    y = ViewInput.state.mouseY;
                }
                ViewInput_MouseButton(e.a, e.kind == InputScriptKind::MouseDown, false, x, y);
                break;
            }
            case InputScriptKind::Wheel:
                ViewInput_Wheel(e.a);
                break;
            case InputScriptKind::Pad:
                // Without a hook the event is reported and still passed, so the events after it
                // are played.
                if (InputScriptHooks.padButton)
                    InputScriptHooks.padButton(e.a, e.b, e.down);
                else
                    ErrorConsole.Output(
                        "--input: no gamepad layer; pad event of step %lld dropped\n",
                        static_cast<long long>(e.step));
                break;
            case InputScriptKind::PadAxis:
                if (InputScriptHooks.padAxis)
                    InputScriptHooks.padAxis(e.a, e.b, e.value);
                else
                    ErrorConsole.Output(
                        "--input: no gamepad layer; pad event of step %lld dropped\n",
                        static_cast<long long>(e.step));
                break;
        }
    }
}

/*
 * Turns the "--" tokens of a command line into a RunnerOptions. RunnerOptions_ParseLine splits the
 * line and passes the tokens to RunnerOptions_Parse, which feeds them in order to a single Parser.
 * The Parser writes straight into the caller's options and remembers a failure while later tokens
 * are still read, so one run can report several mistakes. The rule that ties two options together
 * is checked after the last token, which lets them come in either order. A false result does not
 * undo options already written.
 */
#include "engine/run/runner_options.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "engine/runtime/command_line.h"

namespace {

// The whole text as a decimal integer within [low, high].
template <class T>
bool ParseInteger(const std::string& text, T low, T high, T* value) {
    T v{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character it cannot use, so "12x" leaves ptr short of end and
    // is refused; a number too large for T sets ec instead.
    if (text.empty() || ec != std::errc() || ptr != end || v < low || v > high) return false;
    *value = v;
    return true;
}

bool EndsWithPng(const std::string& file) {
    // A bare ".png" has no name before the extension and is refused.
    if (file.size() <= 4) return false;
    std::string tail = file.substr(file.size() - 4);
    // The cast matters: tolower is undefined for negative char values, which bytes above 127 can
    // be.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// One Parser serves all tokens of a parse. A failure sticks in m_failed, and later good tokens do
// not clear it.
class Parser {
public:
    Parser(RunnerOptions* options, std::vector<std::string>* errors)
        : m_options(options), m_errors(errors) {}

    bool Failed() const { return m_failed; }

    // Needs a token longer than two characters that starts with "--", since the name is cut from
    // position 2; RunnerOptions_Parse checks this before calling.
    void Token(const std::string& token) {
        m_token = token;
        const size_t eq = token.find('=');
        // For "--seed=5" eq is 6, so four characters from position 2 give "seed". Without "=" the
        // count is npos and the rest of the token is the name.
        const std::string name = token.substr(2, eq == std::string::npos ? eq : eq - 2);
        const bool hasValue = eq != std::string::npos;
        // Only the first "=" splits, so "--global=lives=3" keeps "lives=3" whole for Global.
        const std::string value = hasValue ? token.substr(eq + 1) : std::string();

        if (name == "no-splash" || name == "help" || name == "version" || name == "list-builtins" ||
            name == "draw-only-shots") {
            if (hasValue) return Fail("takes no value");
            // The last branch stands for no-splash without testing for it, so a flag added to the
            // condition above needs its own branch here too.
            bool& flag = name == "help"              ? m_options->help
                         : name == "version"         ? m_options->version
                         : name == "list-builtins"   ? m_options->listBuiltins
                         : name == "draw-only-shots" ? m_options->drawOnlyShots
                                                     : m_options->noSplash;
            flag = true;
            return;
        }
        const bool known = name == "video" || name == "audio" || name == "clock" ||
                           name == "max-steps" || name == "seed" || name == "screenshot" ||
                           name == "input" || name == "room" || name == "global";
        // Tested before the value, so a misspelt option without one is reported as unknown rather
        // than as needing a value.
        if (!known) return Fail("is not a runner option");
        if (!hasValue || value.empty()) return Fail("needs a value (--" + name + "=...)");

        if (name == "video") {
            if (!VideoBackend_FromName(value, &m_options->video)) Fail("must be sdl, egl or null");
        } else if (name == "audio") {
            Audio(value);
        } else if (name == "clock") {
            if (value == "real")
                m_options->clock = ClockKind::Real;
            else if (value == "virtual")
                m_options->clock = ClockKind::Virtual;
            else
                Fail("must be real or virtual");
        } else if (name == "max-steps") {
            int64_t n = 0;
            if (!ParseInteger<int64_t>(value, 0, INT64_MAX, &n))
                return Fail("must be a whole number of steps, 0 or more");
            m_options->maxSteps = n;
        } else if (name == "seed") {
            int32_t n = 0;
            if (!ParseInteger<int32_t>(value, INT32_MIN, INT32_MAX, &n))
                return Fail("must be a whole number from -2147483648 to 2147483647");
            m_options->seed = n;
        } else if (name == "screenshot") {
            Screenshot(value);
        } else if (name == "input") {
            m_options->inputFile = value;
        } else if (name == "room") {
            m_options->room = value;
        } else if (name == "global") {
            Global(value);
        }
    }

private:
    void Fail(const std::string& why) {
        // The message list is optional: with a null m_errors the failure still reaches the result
        // through m_failed.
        if (m_errors) m_errors->push_back(m_token + ": " + why);
        m_failed = true;
    }

    void Audio(const std::string& value) {
        if (value == "sdl") {
            m_options->audio = AudioOutKind::Sdl;
            // An earlier --audio=wav:FILE may have set the file; clearing it keeps the file name
            // tied to the Wav kind.
            m_options->audioFile.clear();
        } else if (value == "null") {
            m_options->audio = AudioOutKind::Null;
            m_options->audioFile.clear();
        } else if (value.compare(0, 4, "wav:") == 0) {
            if (value.size() == 4) return Fail("needs a file after wav:");
            m_options->audio = AudioOutKind::Wav;
            m_options->audioFile = value.substr(4);
        } else {
            Fail("must be sdl, wav:FILE or null");
        }
    }

    void Global(const std::string& value) {
        const size_t eq = value.find('=');
        ScenarioGlobal global;
        // With no "=" this takes the whole value, and the next line refuses it.
        global.name = value.substr(0, eq);
        if (eq == std::string::npos) return Fail("must be NAME=VALUE");
        bool identifier =
            !global.name.empty() && !std::isdigit(static_cast<unsigned char>(global.name[0]));
        // Starts from the first-character test and can only turn false, so one bad character
        // anywhere refuses the name.
        for (char c : global.name)
            identifier = identifier && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
        if (!identifier)
            return Fail("the name must be letters, digits and _, not starting with a digit");
        global.text = value.substr(eq + 1);
        const char* begin = global.text.c_str();
        char* end = nullptr;
        global.number = std::strtod(begin, &end);
        // strtod skips leading spaces and stops at the first character it cannot use, so both
        // cases are tested here. "12" is the number 12; "12px" stops after two characters and is
        // text, as are " 5" and an empty value. Forms strtod knows, such as "0x10" or "inf", count
        // as numbers.
        global.isText = global.text.empty() || end != begin + global.text.size() ||
                        std::isspace(static_cast<unsigned char>(global.text[0]));
        // strtod has already stored 12 for "12px"; text entries keep 0 instead.
        if (global.isText) global.number = 0.0;
        m_options->globals.push_back(std::move(global));
    }

    void Screenshot(const std::string& value) {
        // The first colon ends the step: "10:a:b.png" is step 10 and file "a:b.png".
        const size_t colon = value.find(':');
        if (colon == std::string::npos) return Fail("must be STEP:FILE.png");
        ScreenshotRequest request;
        if (!ParseInteger<int64_t>(value.substr(0, colon), 0, INT64_MAX, &request.step))
            return Fail("the step must be a whole number, 0 or more");
        request.file = value.substr(colon + 1);
        if (!EndsWithPng(request.file)) return Fail("must name a .png file");
        m_options->screenshots.push_back(request);
    }

    RunnerOptions* m_options;
    std::vector<std::string>* m_errors;
    std::string m_token;
    bool m_failed = false;
};

}  // namespace

bool RunnerOptions_Parse(const std::vector<std::string>& tokens, RunnerOptions* options,
                         std::vector<std::string>* errors) {
    Parser parser(options, errors);
    for (const std::string& token : tokens)
        if (token.size() > 2 && token.compare(0, 2, "--") == 0) parser.Token(token);
    // The globals are set as the scenario's room starts: without one there
    // is no moment to set them.
    if (!options->globals.empty() && options->room.empty()) {
        // A "--room=" without a name leaves the room empty, so it gets this message besides its
        // own.
        if (errors) errors->push_back("--global: needs --room=NAME");
        return false;
    }
    return !parser.Failed();
}

bool RunnerOptions_ParseLine(const char* commandLine, RunnerOptions* options,
                             std::vector<std::string>* errors) {
    return RunnerOptions_Parse(CommandLine_Tokenize(commandLine), options, errors);
}

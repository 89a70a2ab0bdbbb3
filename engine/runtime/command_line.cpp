/*
 * Turns the runner's command line into process-wide settings and a parameter list, and builds the
 * lines that a start or a restart parses. Process arguments are checked first, then joined into
 * one text that quotes what the tokenizer would otherwise split or lose. ProcessCommandLine reads
 * that text back token by token, storing values in the shared state and passing some straight to
 * the consoles and the frame wait. Building and parsing rely on the same quoting and length rules,
 * so a change to the tokenizer must be matched in the checks and the builders.
 */
#include "engine/runtime/command_line.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/console.h"
#include "engine/runtime/timing.h"

namespace {

struct CommandLineState {
    CommandLineSettings settings;
    // The tokens of the last non-empty parse.
    std::vector<std::string> parameters;
};
// The one record behind the functions below. It has no lock, and its settings outlive a parse, so
// an option given once stays in force unless ProcessCommandLine resets it.
CommandLineState g_commandLine;

bool IsSeparator(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Zero is not a separator, so the skipping loop in Next stops at the end of the text.
    return u >= 1 && u <= 32;
}

// A decimal argument as the C library's atoi reads it (leading blanks, sign,
// digits, anything after ignored; no digits gives 0), but clamped to the int32
// range instead of overflowing.
int32_t IntegerArgument(const std::string& text) {
    // strtoll saturates on overflow, so even a number too long for 64 bits reaches the clamps
    // below: "3000000000" gives 2147483647.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool HasDoubleQuote(const std::string& text) {
    return text.find('"') != std::string::npos;
}

// A file name a restart line can carry as one token.
bool CarriesAsToken(const std::string& file) {
    // An empty name passes; a caller that needs a name tests for that itself. A longer name would
    // be cut by the restarted parse, which then refuses the option.
    return !HasDoubleQuote(file) && file.size() <= kMaxTokenBytes;
}

// The options that take values, and how many.
int ValueCount(const std::string& option) {
    // Must agree with the argument() calls in ProcessCommandLine: the check of the process
    // arguments and the test for option names both rely on these counts.
    static const char* const kOne[] = {"-game",   "-exit",   "-dir",         "-record",
                                       "-playback", "-output", "-debugoutput", "-sleepmargin"};
    for (const char* name : kOne)
        if (option == name) return 1;
    return option == "-profiledump" ? 2 : 0;
}

// An option of the table: never taken as another option's value (a file of
// such a name can still be named as "./-game").
bool IsOptionName(const std::string& token) {
    // Options without a value. One missing here would still be parsed, but could be swallowed as
    // the value of the option before it.
    static const char* const kSwitches[] = {
        "-debug",        "-trace",      "-vmtrace",   "-ext",       "-noerrors",
        "-oldexec",      "-noaudio",    "-inawindow", "-steam",     "-software",
        "-intel",        "-audiodebug", "-networkdebug", "-vanillaGFX", "-headless",
        "-multivb",      "-novb",       "-compresstextures", "-manualvsync", "-nodirectinput"};
    for (const char* name : kSwitches)
        if (token == name) return true;
    return ValueCount(token) > 0;
}

bool NeedsQuotes(const char* arg) {
    // Unquoted, an empty argument would leave only blanks in the line and vanish, shifting the
    // parameters after it.
    if (*arg == 0) return true;
    for (const char* p = arg; *p; ++p)
        if (IsSeparator(*p)) return true;
    return false;
}

// Appends `option "file" ` unless the file holds a double quote.
void AppendQuotedOption(std::string& line, const char* option, const std::string& file) {
    if (HasDoubleQuote(file)) {
        ReleaseConsole.Output("CommandLine: %s left out: its file name holds a double quote\n",
                              option);
        return;
    }
    line += option;
    line += " \"";
    line += file;
    line += "\" ";
}

constexpr const char kPlayerPrefix[] = "vtplayer:";
constexpr const char kPlayerUrlPrefix[] = "vtplayer://";

std::string LaunchArguments(const std::string& token) {
    const size_t skip = token.compare(0, sizeof kPlayerUrlPrefix - 1, kPlayerUrlPrefix) == 0
                            ? sizeof kPlayerUrlPrefix - 1
                            : sizeof kPlayerPrefix - 1;
    std::string args = token.substr(skip);
    if (!args.empty() && args.back() == '/') args.pop_back();
    return args;
}

}  // namespace

// Quotes may open and close inside a token: a"b c"d is read as the single token ab cd. An unclosed
// quote runs to the end of the text.
bool CommandLineTokenizer::Next(std::string* token, bool* truncated) {
    token->clear();
    if (truncated) *truncated = false;
    while (IsSeparator(*m_pos)) ++m_pos;
    // The end is told by the return value, not by an empty token, since "" yields an empty token
    // and true.
    if (*m_pos == 0) return false;
    bool quoted = false;
    bool cut = false;
    // Keeps consuming after the token is full, so the tail of an over-long token is not read as a
    // token of its own.
    for (; *m_pos != 0; ++m_pos) {
        const char c = *m_pos;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c)) break;
        if (token->size() < kMaxTokenBytes)
            token->push_back(c);
        else
            cut = true;
    }
    if (truncated) *truncated = cut;
    return true;
}

// Works apart from the shared state: the parameter list is untouched and a cut token is not
// reported.
std::vector<std::string> CommandLine_Tokenize(const char* text) {
    std::vector<std::string> tokens;
    CommandLineTokenizer reader(text);
    std::string token;
    while (reader.Next(&token)) tokens.push_back(token);
    return tokens;
}

// Hands out the live record, not a copy. The reference stays valid across CommandLine_ResetAll,
// which assigns defaults into the same object.
CommandLineSettings& CommandLine_Settings() {
    return g_commandLine.settings;
}

// Resets only the stored values; console files, silence and the sleep margin already applied by a
// parse stay as they are.
void CommandLine_ResetAll() {
    g_commandLine.settings = CommandLineSettings{};
    g_commandLine.parameters.clear();
}

int CommandLine_ParameterCount() {
    return static_cast<int>(g_commandLine.parameters.size());
}

// The pointer belongs to the list and must not be kept across a later parse or reset.
const char* CommandLine_ParameterString(int index) {
    if (index < 0 || index >= CommandLine_ParameterCount()) return nullptr;
    return g_commandLine.parameters[static_cast<size_t>(index)].c_str();
}

void ProcessCommandLine(const char* text) {
    CommandLineSettings& s = g_commandLine.settings;
    // Done before the null test, so a null text still resets these while leaving the parameter
    // list alone.
    s.debugMode = false;
    s.debugFlags = 0;
    s.physicsAssertHandler = false;
    s.externalCallDebug = false;
    s.record = false;
    s.playback = false;
    s.noAudio = false;
    s.inAWindow = false;
    s.newExecution = true;
    s.refused.clear();
    if (text == nullptr) return;
    // A text of blanks only counts as non-empty: it clears the list and adds nothing.
    if (*text != 0) g_commandLine.parameters.clear();

    CommandLineTokenizer reader(text);
    bool gameNamed = false;
    bool parametersFull = false;
    std::string token;
    // An option met where another option's value should be: read next.
    std::string pendingOption;
    // Every token, arguments included, is a parameter.
    bool lastCut = false;
    // The single way tokens are read, which is why option values land in the parameter list too. A
    // token beyond the list's limit is still returned, so its option works; the limit is logged
    // once per parse.
    auto next = [&](std::string* out) {
        bool truncated = false;
        lastCut = false;
        if (!reader.Next(out, &truncated)) return false;
        lastCut = truncated;
        if (truncated)
            ReleaseConsole.Output("CommandLine: a token longer than %zu bytes was cut\n",
                                  kMaxTokenBytes);
        if (static_cast<int>(g_commandLine.parameters.size()) < kMaxParameters) {
            g_commandLine.parameters.push_back(*out);
        } else if (!parametersFull) {
            parametersFull = true;
            ReleaseConsole.Output("CommandLine: only the first %d parameters are kept\n",
                                  kMaxParameters);
        }
        return true;
    };
    // An option's argument: the next token. A missing or cut one refuses the
    // option: nothing is guessed for it.
    auto refuse = [&](const std::string& why) {
        ReleaseConsole.Output("CommandLine: %s\n", why.c_str());
        s.refused.push_back(why);
        return false;
    };
    // Expects token to hold the option being served, as the messages name it. On false the caller
    // must leave its setting unchanged.
    auto argument = [&](std::string* arg) {
        const std::string option = token;
        // next runs first, as it fills arg. At the end of the text it leaves arg empty, so nothing
        // is put in pendingOption.
        if (!next(arg) || IsOptionName(*arg)) {
            const bool another = !arg->empty() && IsOptionName(*arg);
            refuse(option + " needs a value");
            // The option found in its place is read as the option it is.
            if (another) pendingOption = *arg;
            return false;
        }
        if (lastCut)
            return refuse("the value of " + option + " is longer than " +
                          std::to_string(kMaxTokenBytes) + " bytes");
        return true;
    };
    std::string value;

    // A pending option is taken without calling next, because it entered the parameter list when
    // it was read as a value. With "-game -debug", -game is refused and -debug then takes effect.
    while (!pendingOption.empty() || next(&token)) {
        if (!pendingOption.empty()) {
            token = pendingOption;
            pendingOption.clear();
        }
        if (token == "-debug") {
            // Order matters: "-debug -game a" turns debugging on, "-game a -debug" does not. A
            // refused -game does not count as named.
            if (!gameNamed) {
                s.debugFlags = 2;
                s.physicsAssertHandler = true;
                s.debugMode = true;
            }
        } else if (token == "-trace") {
            s.scriptTrace = true;
        } else if (token == "-vmtrace") {
            s.objectTrace = true;
        } else if (token == "-ext") {
            s.externalCallDebug = true;
        } else if (token == "-noerrors") {
            s.noErrors = true;
        } else if (token == "-oldexec") {
            s.newExecution = false;
        } else if (token == "-noaudio") {
            s.noAudio = true;
        } else if (token == "-inawindow") {
            s.inAWindow = true;
        } else if (token == "-game") {
            if (argument(&value)) {
                s.gameFile = value;
                gameNamed = true;
            }
        } else if (token == "-exit") {
            if (argument(&value)) s.exitFile = value;
        } else if (token == "-dir") {
            if (argument(&value)) s.dir = value;
        } else if (token == "-record") {
            if (argument(&value)) {
                s.record = true;
                s.recordFile = value;
            }
        } else if (token == "-playback") {
            if (argument(&value)) {
                s.playback = true;
                s.playbackFile = value;
            }
        } else if (token == "-steam") {
            s.steam = true;
        } else if (token == "-software") {
            s.software = true;
        } else if (token == "-intel") {
            s.intel = true;
        } else if (token == "-audiodebug") {
            // Adds its bit to what an earlier -debug set: 2 becomes 0x12.
            s.debugFlags |= 0x10;
        } else if (token == "-networkdebug") {
            s.networkDebug = true;
        } else if (token == "-vanillaGFX") {
            s.vanillaGfx = true;
        } else if (token == "-output") {
            if (argument(&value)) {
                s.outputFile = value;
                // The console ignores an empty name, so -output "" empties the setting but leaves
                // the current log file in use.
                Console_SetOutputFile(s.outputFile.c_str());
            }
        } else if (token == "-debugoutput") {
            if (argument(&value)) {
                s.debugOutputFile = value;
                // A non-empty name also enables DebugConsole, so its lines begin to appear on
                // standard output as well, unless silent.
                Console_SetDebugOutputFile(s.debugOutputFile.c_str());
            }
        } else if (token == "-headless") {
            s.headless = true;
            // Silences standard output only; log files still receive their lines.
            Console_SetSilent(true);
        } else if (token == "-profiledump") {
            std::string period;
            // Both values are read before either is stored, so a file without a period changes
            // neither setting.
            if (argument(&value) && argument(&period)) {
                s.profileDumpFile = value;
                s.profileDumpPeriod = IntegerArgument(period);
            }
        } else if (token.compare(0, sizeof kPlayerPrefix - 1, kPlayerPrefix) == 0) {
            s.launchArgs = LaunchArguments(token);
        } else if (token == "-sleepmargin") {
            if (argument(&value)) {
                s.sleepMargin = IntegerArgument(value);
                // Tells a requested margin of 0 from none. Text without digits, such as "abc",
                // also counts as a given 0.
                s.sleepMarginGiven = true;
                Timing_SetSleepMargin(s.sleepMargin);
            }
        } else if (token == "-multivb") {
            s.multiVb = true;
        } else if (token == "-novb") {
            s.noVb = true;
        } else if (token == "-compresstextures") {
            s.compressTextures = true;
        } else if (token == "-manualvsync") {
            s.manualVsync = true;
        } else if (token == "-nodirectinput") {
            s.noDirectInput = true;
        }
    }
}

bool CommandLine_CheckArguments(int argc, const char* const* argv,
                                std::vector<std::string>* errors) {
    // Messages already in the caller's list are kept and do not affect the result.
    const size_t before = errors->size();
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        if (HasDoubleQuote(arg)) {
            errors->push_back("argument " + std::to_string(i) + " (" + arg +
                              ") holds a double quote, which the command line cannot carry");
        } else if (arg.size() > kMaxTokenBytes) {
            errors->push_back("argument " + std::to_string(i) + " is " +
                              std::to_string(arg.size()) + " bytes long (at most " +
                              std::to_string(kMaxTokenBytes) + ")");
        } else if (const int values = ValueCount(arg); values > 0) {
            // The values must fit in what follows: with argc 4, a -profiledump at index 2 has one
            // argument left, fewer than its 2.
            bool given = values <= argc - 1 - i;
            // Looks ahead without moving i, so the values get their own quote and length checks in
            // later rounds. The null test must come first, since IsOptionName makes a string from
            // the pointer.
            for (int k = 1; given && k <= values; ++k)
                given = argv[i + k] != nullptr && !IsOptionName(argv[i + k]);
            if (!given) errors->push_back(arg + " needs a value");
        }
    }
    return errors->size() == before;
}

std::string CommandLine_Build(int argc, const char* const* argv, const char* shellGamePath,
                              const CommandLineSettings& settings) {
    std::string line;
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        const char* arg = argv[i];
        if (arg == nullptr) continue;
        // Quoting cannot carry a double quote: such an argument goes as it is.
        if (NeedsQuotes(arg) && std::strchr(arg, '"') == nullptr) {
            line += '"';
            line += arg;
            line += '"';
        } else {
            line += arg;
        }
        line += ' ';
    }
    // Written after the process arguments, so this -game replaces one given among them, and a
    // -debug among them is still read before it.
    std::string game = settings.gameFile;
    if (game.empty() && shellGamePath != nullptr) game = shellGamePath;
    if (!game.empty()) AppendQuotedOption(line, "-game", game);
    if (!settings.debugOutputFile.empty())
        AppendQuotedOption(line, "-debugoutput", settings.debugOutputFile);
    if (!settings.outputFile.empty()) AppendQuotedOption(line, "-output", settings.outputFile);
    return line;
}

RestartCommand Runner_RestartCommandLine(const LaunchRequest* request,
                                         const std::string& exitFile) {
    RestartCommand result;
    if (request != nullptr) {
        // Both names are checked before result is touched, so a refused launch leaves it at its
        // defaults for the exit file below. An empty return file is accepted and only omits -exit.
        const bool gameOk = !request->gameFile.empty() && CarriesAsToken(request->gameFile);
        if (gameOk && CarriesAsToken(request->returnFile)) {
            result.restart = true;
            result.launchedGame = true;
            result.commandLine = "-game \"" + request->gameFile + "\"";
            if (!request->returnFile.empty()) {
                result.commandLine += " -exit \"" + request->returnFile + "\"";
                ReleaseConsole.Output("%s\n", result.commandLine.c_str());
            }
            return result;
        }
        ReleaseConsole.Output(
            "Cannot launch \"%s\": a game file must be named and no file name may hold a "
            "double quote or be longer than %zu bytes\n",
            request->gameFile.c_str(), kMaxTokenBytes);
    }
    if (!exitFile.empty()) {
        if (!CarriesAsToken(exitFile)) {
            ReleaseConsole.Output(
                "Cannot return to \"%s\": its name holds a double quote or is too long\n",
                exitFile.c_str());
            // Still at its defaults here, so an exit file that cannot be carried means quitting.
            return result;
        }
        result.restart = true;
        result.launchedGame = false;
        result.dropGameFile = true;
        // Carries no -exit: for an exit file "menu.win" the line is just -game "menu.win".
        result.commandLine = "-game \"" + exitFile + "\"";
    }
    return result;
}

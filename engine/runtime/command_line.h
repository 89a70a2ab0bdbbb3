// The runner's command line: the token reader, the parameter list scripts read
// (parameter_count, parameter_string), the option table with its settings, the
// line built from the process arguments at start-up and the line a restart
// runs with.
//
// Tokens: blanks and control characters (bytes 1..32) separate tokens; a
// double quote toggles quoting and is not copied; inside quotes every byte is
// copied; an empty quoted pair is an empty token. Bytes 128..255 are token
// bytes, so UTF-8 paths pass unquoted. A token keeps at most kMaxTokenBytes
// bytes (the rest of an over-long token is skipped, with a log line) and the
// parameter list keeps the first kMaxParameters tokens; options after that
// still take effect. An option's value is never cut or guessed: a value that
// is missing or too long refuses the option.
//
// A double quote cannot be carried inside a token, so a process argument
// holding one, or longer than a token may be, is refused before any line is
// built (CommandLine_CheckArguments).
//
// The settings and the parameter list are process-wide; main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kMaxTokenBytes = 4095;
constexpr int kMaxParameters = 100;

// Reads one token after another from a zero-terminated text.
class CommandLineTokenizer {
public:
    explicit CommandLineTokenizer(const char* text) : m_pos(text ? text : "") {}
    // The next token; false (and an empty token) when only separators remain.
    // truncated (when not null) tells whether the token was cut to
    // kMaxTokenBytes.
    bool Next(std::string* token, bool* truncated = nullptr);

private:
    const char* m_pos;
};

// Every token of the text, each cut to kMaxTokenBytes.
std::vector<std::string> CommandLine_Tokenize(const char* text);

// Settings of the option table. ProcessCommandLine clears the first group and
// sets newExecution before each parse; the others keep their values until an
// option changes them (a text option replaces the previous text).
struct CommandLineSettings {
    // Reset by every parse.
    bool debugMode = false;             // "-debug"; nothing reads it
    int32_t debugFlags = 0;             // 2 after "-debug"; bit 0x10 after "-audiodebug"
    bool physicsAssertHandler = false;  // "-debug": the runner handles physics assertions
    bool externalCallDebug = false;     // "-ext"
    bool record = false;                // "-record FILE": input recording
    std::string recordFile;
    bool playback = false;  // "-playback FILE": input playback
    std::string playbackFile;
    bool noAudio = false;      // "-noaudio"
    bool inAWindow = false;    // "-inawindow"
    bool newExecution = true;  // cleared by "-oldexec"; nothing reads it
    // Options refused by the parse (a missing or over-long value), one
    // message each; the runner does not start with any.
    std::vector<std::string> refused;

    // Kept across parses.
    bool scriptTrace = false;     // "-trace"
    bool objectTrace = false;     // "-vmtrace"
    bool noErrors = false;        // "-noerrors": no error message windows
    std::string gameFile;         // "-game FILE"
    std::string exitFile;         // "-exit FILE": the game to return to
    std::string dir;              // "-dir TEXT"; nothing reads it
    bool steam = false;           // "-steam"
    bool software = false;        // "-software"; nothing reads it
    bool intel = false;           // "-intel": read by the screen clear
    bool networkDebug = false;    // "-networkdebug": packet logging
    bool vanillaGfx = false;      // "-vanillaGFX"; nothing reads it
    std::string outputFile;       // "-output FILE"
    std::string debugOutputFile;  // "-debugoutput FILE"
    // "-headless": nothing on standard output, no error windows, no splash, no
    // default game file lookup, and the process ends (status 0) after the
    // first room creation code it runs.
    bool headless = false;
    std::string profileDumpFile;    // "-profiledump FILE SECONDS"
    int32_t profileDumpPeriod = 0;  // seconds
    std::string launchArgs;         // text after "vtplayer:" / "vtplayer://"
    bool sleepMarginGiven = false;  // "-sleepmargin MS"
    int32_t sleepMargin = 0;        // milliseconds
    // Accepted and kept; nothing reads them.
    bool multiVb = false, noVb = false, compressTextures = false, manualVsync = false,
         noDirectInput = false;
};

// The process-wide settings and parameter list.
CommandLineSettings& CommandLine_Settings();
// Back to a fresh settings record and an empty parameter list.
void CommandLine_ResetAll();

// The parameter list: the tokens of the last non-empty parse, in order.
int CommandLine_ParameterCount();
// Parameter index, or null outside 0 .. count - 1.
const char* CommandLine_ParameterString(int index);

// Resets the first settings group, then parses the text: every token goes to
// the parameter list (a non-empty text first empties it) and is compared with
// the option names (exact and case-sensitive; the player prefix by its first 9
// bytes); other tokens are ignored. An option that needs an argument takes the
// next token; when the line ends first, or the token was cut, the option is
// refused (its setting unchanged, a message in refused and on the log).
// "-output", "-debugoutput", "-headless" and "-sleepmargin" take effect on the
// consoles and the frame wait at once; the other settings are read by their
// owners.
void ProcessCommandLine(const char* text);

// The process arguments (argv[0] excepted) that the command line cannot carry
// as they are: one holding a double quote, one longer than kMaxTokenBytes,
// and an option that needs more values than follow it. One message each in
// *errors; true when there is none.
bool CommandLine_CheckArguments(int argc, const char* const* argv, std::vector<std::string>* errors);

// The start-up command line: every process argument after the program name,
// each followed by a blank, then -game, -debugoutput and -output with their
// files in double quotes, each followed by a blank. An argument holding a blank
// or a control character, or an empty one, is put in double quotes so that it
// stays one token. The game file is settings.gameFile when set, else
// shellGamePath (null or empty: the shell found none); -debugoutput and -output
// are written when settings name them. A file holding a double quote cannot be
// quoted and is left out with a log line.
std::string CommandLine_Build(int argc, const char* const* argv, const char* shellGamePath,
                              const CommandLineSettings& settings);

// Another game file to play, asked for by the running game.
struct LaunchRequest {
    std::string gameFile;
    std::string returnFile;  // empty: no way back
    // The launching game's arguments file and save folder in its save area
    // (empty: none given).
    std::string argumentsFile;
    std::string saveDirectory;
};

// What the shell does once a game has been shut down.
struct RestartCommand {
    bool restart = false;       // false: quit
    std::string commandLine;    // the line the restarted runner parses
    bool launchedGame = false;  // the new launched-game flag
    bool dropGameFile = false;  // the current game file name is forgotten
};

// The restart after a game ends: with a launch request, -game "FILE"
// -exit "RETURN" (printed on the log console) or -game "FILE", and the
// launched-game flag set; else with an exit file, -game "EXIT", the flag
// cleared and the game file dropped; else quit. A file name that is empty,
// longer than a token may be or holds a double quote (it would end the
// quoting and add options of its own) refuses the launch with a log line; the
// exit file is then considered.
RestartCommand Runner_RestartCommandLine(const LaunchRequest* request, const std::string& exitFile);

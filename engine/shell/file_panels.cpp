/*
 * Runs the desktop's file chooser as a child process and hands back the path it prints. Both ZK
 * functions go through RunChooser and differ only in its save flag; it builds the arguments, turns
 * the filter text into patterns through ParseFileFilters, reads the child's output from a pipe and
 * copies the path into memory-manager storage. The caller is blocked until the chooser exits. No
 * window, a failed start, a non-zero exit and an empty path all end as null.
 */
#include "engine/shell/file_panels.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"

// POSIX leaves this declaration to the program; through it the chooser inherits the environment,
// display settings included.
extern char** environ;

namespace {

// Empty parts are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty part. For
// the last part end is npos, so the length passed to substr covers all that is left.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Runs the chooser with an argument vector (never through a shell, so no
// text of the game can become a command) and reads the path it prints.
char* RunChooser(bool save, const char* filter, const char* name, const char* directory,
                 const char* title) {
    if (!Engine.video || !Engine.video->HasWindow() || CommandLine_Settings().headless)
        return nullptr;
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (save) args.push_back("--save");
    if (title && *title) args.push_back(std::string("--title=") + title);
    // The slash makes a directory alone a valid start: "/tmp" gives "/tmp/", and with the name
    // "a.txt" it gives "/tmp/a.txt".
    std::string start = directory && *directory ? std::string(directory) + "/" : std::string();
    if (name && *name) start += name;
    if (!start.empty()) args.push_back("--filename=" + start);
    const std::vector<std::string> extensions = ParseFileFilters(filter);
    if (!extensions.empty()) {
        // The extensions png and jpg become "--file-filter=*.png *.jpg ", one option with patterns
        // separated by spaces.
        std::string patterns = "--file-filter=";
        for (const std::string& e : extensions) patterns += "*." + e + " ";
        args.push_back(patterns);
    }
    // argv points into the strings of args, so args must not change from here until the spawn.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or the read loop would never see the
    // end of the output.
    close(out[1]);
    std::string path;
    if (spawned == 0) {
        char buffer[512];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            path.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // Waiting comes after the output was read to its end, so a chooser with much to print cannot
    // block on a full pipe. A cancelled chooser exits non-zero and ends here.
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return nullptr;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    if (path.empty()) return nullptr;
    auto* copy = static_cast<char*>(VT_ALLOC(path.size() + 1));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    return copy;
}

}  // namespace

// "*.png;*.jpg" loses each "*." and is split into png and jpg; an entry without "*." is added as
// it stands.
void AddFilterExtensions(const std::string& pattern, std::vector<std::string>* list) {
    std::string rest = pattern;
    for (size_t at; (at = rest.find("*.")) != std::string::npos;) rest.erase(at, 2);
    for (const std::string& e : Split(rest, ';')) {
        DebugConsole.Output("filter extension=%s\n", e.c_str());
        list->push_back(e);
    }
}

std::vector<std::string> ParseFileFilters(const char* filter) {
    std::vector<std::string> list;
    const std::string text = filter ? filter : "";
    DebugConsole.Output("filters - original %s\n", text.c_str());
    if (text.empty()) return list;
    // "Images|*.png;*.jpg|Text|*.txt" has four parts; parts 1 and 3 are patterns, so the list is
    // png, jpg, txt.
    const std::vector<std::string> parts = Split(text, '|');
    if (parts.size() == 1) {
        if (text != "*" && text != "*." && text != "*.*" && text != ".*")
            AddFilterExtensions(text, &list);
        return list;
    }
    // Each pattern follows its description; a description without one is ignored.
    for (size_t i = 1; i < parts.size(); i += 2) AddFilterExtensions(parts[i], &list);
    return list;
}

char* ZKGetOpenFileName(const char* filter, const char* name, const char* directory,
                        const char* title) {
    char* result = RunChooser(false, filter, name, directory, title);
    DebugConsole.Output("ZKGetOpenFileName return = %s\n", result ? result : "(null)");
    return result;
}

char* ZKGetSaveFileName(const char* filter, const char* name, const char* directory,
                        const char* title) {
    char* result = RunChooser(true, filter, name, directory, title);
    DebugConsole.Output("ZKGetSaveFileName return = %s\n", result ? result : "(null)");
    return result;
}

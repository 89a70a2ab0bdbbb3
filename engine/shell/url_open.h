// Opening a URL, or a file of the save area or the bundle, in the user's
// default application. The desktop's opener ("xdg-open") is started with the
// URL as its one argument, without a shell, and not waited for; no text from
// a script ever reaches a command line.
//
// A text with no colon, or whose first colon is its second character (a
// drive letter), names a file: the save area's when it exists there, else the
// bundle's; it is opened as a file:// URL of its absolute path. Any other
// text is a URL: "file:/" in any letter case is refused, and so is a scheme
// that does not start with a letter or holds other characters than letters,
// digits, "+", "-" and ".".
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

enum class UrlOpenResult {
    Opened,        // handed to the opener
    FileMissing,   // a file name found in neither area
    FileProtocol,  // a "file:/" URL
    NotAUrl,       // a scheme no URL can have; nothing opened
};

// Starts the program named by argv[0] (searched on PATH) with argv; false
// when it could not be started.
using UrlLauncher = bool (*)(const std::vector<std::string>& argv);

struct CUrlOpener {
    const char* program = "xdg-open";
    // The launcher; tests put a recorder here.
    UrlLauncher launch = nullptr;
};
extern CUrlOpener UrlOpener;

UrlOpenResult UrlOpen(const char* text);
// The file:// URL of an absolute path, its bytes outside the unreserved
// characters and "/" percent-encoded.
std::string UrlOpen_FileUrl(const std::string& path);
// The launcher UrlOpener starts with: posix_spawnp, the child reaped by a
// thread of its own.
bool UrlOpen_Spawn(const std::vector<std::string>& argv);

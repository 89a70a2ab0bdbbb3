/*
 * Sorts a text into a file name or a URL and hands the result to an opener program as a single
 * argument. UrlOpen decides which it is; file names are looked up by FilePath and encoded by
 * UrlOpen_FileUrl, while URLs must pass ValidScheme. Both end in Launch, which uses the launcher
 * set in UrlOpener or else UrlOpen_Spawn.
 */
#include "engine/shell/url_open.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>
#include <cctype>
#include <cstring>
#include <thread>

#include "engine/support/save_area.h"

extern char** environ;

CUrlOpener UrlOpener;

namespace {

// The colon == 0 test comes first, so a text such as ":x" is refused.
bool ValidScheme(const std::string& text, size_t colon) {
    if (colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool Launch(const std::string& argument) {
    const std::vector<std::string> argv = {UrlOpener.program, argument};
    return (UrlOpener.launch ? UrlOpener.launch : UrlOpen_Spawn)(argv);
}

// The mapped path of a file name, save area first; "" when in neither.
std::string FilePath(const char* name) {
    char path[2048];
    if (SaveFileExists(name) && MakeSaveAreaPath(path, sizeof path, name)) return path;
    if (BundleFileExists(name) && MakeBundlePath(path, sizeof path, name)) return path;
    return "";
}

}  // namespace

std::string UrlOpen_FileUrl(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            url += ch;
        } else {
            url += '%';
            // Each byte is encoded by itself, high half first: a space (0x20) becomes %20. The
            // unsigned copy keeps bytes above 127 from giving a negative index.
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

UrlOpenResult UrlOpen(const char* text) {
    const std::string s = text ? text : "";
    const size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 1) {
        const std::string path = FilePath(s.c_str());
        if (path.empty()) return UrlOpenResult::FileMissing;
        Launch(UrlOpen_FileUrl(path));
        return UrlOpenResult::Opened;
    }
    if (s.size() >= 6 && strncasecmp(s.c_str(), "file:/", 6) == 0)
        return UrlOpenResult::FileProtocol;
    if (!ValidScheme(s, colon)) return UrlOpenResult::NotAUrl;
    Launch(s);
    return UrlOpenResult::Opened;
}

bool UrlOpen_Spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument list must end with a null pointer. The other entries point into argv's strings,
    // which outlive the spawn call.
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // An ended child stays a zombie until it is waited for; the detached thread does that without
    // holding up the caller.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

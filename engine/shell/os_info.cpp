// Sections: [version] [language] [display and network] [os_get_info]
// [variables]
#include "engine/shell/os_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/graphics/display.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/support/device_id.h"
#include "engine/support/ds_map.h"
#include "platform/video/gl_dispatch.h"

namespace {

constexpr int32_t kOSVersionMajor = 10;
constexpr int32_t kOSVersionMinor = 15;
constexpr int32_t kOSVersionBugFix = 7;
constexpr double kDeviceNone = -1.0;          // device_ios_unknown
constexpr double kBrowserNotABrowser = -1.0;  // browser_not_a_browser
// A limit in bytes, without a terminator.
constexpr size_t kInfoTextLimit = 2047;

// The language and region, read once.
struct COSLocale {
    // A flag of its own, because an empty region is a valid result and cannot stand for "not read
    // yet".
    bool read = false;
    std::string language;
    std::string region;
};
COSLocale g_locale;

// Later changes to the environment go unseen until OS_ForgetLocale resets the record.
void ReadLocale() {
    if (g_locale.read) return;
    OS_ParseLocale(OS_UserLocale().c_str(), &g_locale.language, &g_locale.region);
    g_locale.read = true;
}

}  // namespace

// [version] -------------------------------------------------------------------

double OS_GetType() {
    // The value of os_macosx in the constant table.
    return 1.0;
}

// Packs the major number from bit 24 up, the minor into bits 12 to 23 and the bug fix into bits 0
// to 11. 10.15.7 becomes 0x0A000000 | 0xF000 | 7 = 0x0A00F007, or 167833607. Minor and bug fix
// numbers are masked to 12 bits, so a larger one cannot spill into its neighbour.
int32_t OS_VersionNumber(int32_t major, int32_t minor, int32_t bugFix) {
    return static_cast<int32_t>((static_cast<uint32_t>(major) << 24) |
                                ((static_cast<uint32_t>(minor) << 12) & 0xfff000u) |
                                (static_cast<uint32_t>(bugFix) & 0xfffu));
}

double GetOSVersion() {
    return OS_VersionNumber(kOSVersionMajor, kOSVersionMinor, kOSVersionBugFix);
}

// [language] ------------------------------------------------------------------

void OS_ParseLocale(const char* locale, std::string* language, std::string* region) {
    const std::string text = locale ? locale : "";
    // The prefix test also catches forms such as "C.UTF-8", which name no language; these and an
    // empty or null locale count as English with no region.
    if (text.empty() || text == "C" || text == "POSIX" || text.rfind("C.", 0) == 0) {
        *language = "en";
        region->clear();
        return;
    }
    *language = text.substr(0, 2);
    region->clear();
    // The region runs from the underscore to the encoding or modifier, if there is one:
    // "pt_BR.UTF-8" has the underscore at 2 and the dot at 5, giving "BR". "de" has no underscore
    // and leaves the region empty.
    const size_t underscore = text.find('_');
    if (underscore == std::string::npos) return;
    const size_t end = text.find_first_of(".@", underscore + 1);
    *region = text.substr(underscore + 1,
                          end == std::string::npos ? std::string::npos : end - underscore - 1);
}

std::string OS_UserLocale() {
    // The usual POSIX precedence: LC_ALL overrides LC_MESSAGES, which overrides LANG. A variable
    // set to an empty string counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return "";
}

// The reference points into the shared record, so its text changes if OS_ForgetLocale is called
// while it is held.
const std::string& OS_GetLanguage() {
    ReadLocale();
    return g_locale.language;
}

const std::string& OS_GetRegion() {
    ReadLocale();
    return g_locale.region;
}

void OS_ForgetLocale() {
    g_locale = COSLocale{};
}

// [display and network] -------------------------------------------------------

namespace {

double MainScreenDpi() {
    const std::vector<VideoDisplay> displays =
        Engine.video ? Engine.video->Displays() : std::vector<VideoDisplay>{};
    // The first display listed counts as the main one; with no video layer or no displays the
    // headless display's figure is used. Both axes report this same number.
    const double dpi = displays.empty() ? Video_HeadlessDisplay().dpi : displays.front().dpi;
    return static_cast<float>(dpi);
}

}  // namespace

double GetDisplayDpiX() {
    return MainScreenDpi();
}

double GetDisplayDpiY() {
    return MainScreenDpi();
}

bool OS_IsNetworkConnected() {
    ifaddrs* list = nullptr;
    // The list is valid only on success, so a failure returns before the walk and the free.
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (const ifaddrs* a = list; a && !connected; a = a->ifa_next) {
        // An interface may have no address, so the null test must come before the family is read.
        // Loopback is skipped because it is normally up even with no network.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const int family = a->ifa_addr->sa_family;
        // One interface that is up, running and has an IPv4 or IPv6 address is enough. This says
        // nothing about whether any host can be reached.
        connected = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) &&
                    (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return connected;
}

// [os_get_info] ---------------------------------------------------------------

namespace {

std::string GLText(GLenum name) {
    // glGetString may return null, for instance without a current context; the text is then empty.
    const GLubyte* text = vtgl::GetString(name);
    std::string s = text ? reinterpret_cast<const char*>(text) : "";
    if (s.size() > kInfoTextLimit) s.resize(kInfoTextLimit);
    return s;
}

}  // namespace

int32_t OS_GetInfoMap() {
    const std::string vendor = GLText(GL_VENDOR);
    const std::string renderer = GLText(GL_RENDERER);
    const std::string version = GLText(GL_VERSION);
    std::string udid = DeviceId();
    // Cut before the pairs are built, since they take c_str() pointers and resizing a string may
    // invalidate those.
    if (udid.size() > kInfoTextLimit) udid.resize(kInfoTextLimit);
    utsname names{};
    const bool haveNames = uname(&names) == 0;
    std::vector<DsMapPair> pairs = {
        {"gl_vendor_string", 0.0, vendor.c_str()},
        {"gl_renderer_string", 0.0, renderer.c_str()},
        {"gl_version_string", 0.0, version.c_str()},
    };
    // This text stands for "no identifier"; the key is then left out of the map instead of
    // carrying it.
    if (udid != "NOT YET SUPPORTED") pairs.push_back({"udid", 0.0, udid.c_str()});
    // Unlike udid, the two kernel keys are always present, and are empty when uname fails.
    pairs.push_back({"linux_kernel", 0.0, haveNames ? names.release : ""});
    pairs.push_back({"linux_machine", 0.0, haveNames ? names.machine : ""});
    return CreateDsMapFromPairs(pairs.data(), static_cast<int32_t>(pairs.size()));
}

// [variables] -----------------------------------------------------------------

namespace {

bool Get_OSType(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(OS_GetType());
    return true;
}
bool Get_OSDevice(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(kDeviceNone);
    return true;
}
bool Get_OSVersion(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(GetOSVersion());
    return true;
}
bool Get_OSBrowser(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(kBrowserNotABrowser);
    return true;
}
bool Get_BrowserWidth(CInstance*, uint32_t, RValue* out) {
    // Reports the current drawable size, asked for anew at each read, so a resize shows at the
    // next one.
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    *out = RValue::Real(w);
    return true;
}
bool Get_BrowserHeight(CInstance*, uint32_t, RValue* out) {
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    *out = RValue::Real(h);
    return true;
}

}  // namespace

// Each variable is registered with a getter and a null setter, so no write handler is provided for
// them.
void RegisterOSVariables() {
    AddBuiltinVariable("os_type", Get_OSType, nullptr, false);
    AddBuiltinVariable("os_device", Get_OSDevice, nullptr, false);
    AddBuiltinVariable("os_version", Get_OSVersion, nullptr, false);
    AddBuiltinVariable("os_browser", Get_OSBrowser, nullptr, false);
    AddBuiltinVariable("browser_width", Get_BrowserWidth, nullptr, false);
    AddBuiltinVariable("browser_height", Get_BrowserHeight, nullptr, false);
}

/*
 * Passes window, cursor and screen requests on to the open video device, found anew through
 * Video() on each use; without one, the getters answer 0 and moves are dropped. Sizes, limits and
 * the cursor kind are also kept in WindowDelegate, which later calls read: centring, for one, uses
 * the size that SetWindowSizeM stored. The file helpers and TrimString stand apart and touch
 * neither the device nor the delegate.
 */
#include "engine/shell/window_glue.h"

#include <ftw.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/graphics/window_state.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/window_delegate.h"

namespace {

// Null both before a device exists and while it is not open, so callers need a single test.
IVideo* Video() {
    return Engine.video && Engine.video->IsOpen() ? Engine.video.get() : nullptr;
}

// The text without surrounding double quotes, at most kCaptionBytes bytes,
// never ending inside a UTF-8 sequence.
std::string CaptionText(const char* text) {
    std::string s = text ? text : "";
    if (!s.empty() && s.front() == '"') s = s.size() >= 2 ? s.substr(1, s.size() - 2) : "";
    if (s.size() > kCaptionBytes) {
        // The size test above makes s[cut] a valid index. With a limit of 519 and a three-byte
        // character at bytes 517 to 519, cut steps back over 519 and 518 and stops at 517,
        // dropping the whole character.
        size_t cut = kCaptionBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s.resize(cut);
    }
    return s;
}

// Answers 0 even when the removal fails, because any other value would end the nftw walk and leave
// the remaining entries in place.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

}  // namespace

void SetWindowOptionsM() {
    SetWindowOptions();
}

void HideMouseCursorM() {
    HideMouseCursor();
}

void ShowMouseCursorM() {
    ShowMouseCursor();
}

// With two 1920x1080 screens side by side, the rectangle (1800, 100) - (2000, 200) gives 1800,
// 100, 1920, 200 for the left screen and 1920, 100, 2000, 200 for the right one. Without a video
// device nothing is appended and the count is 0.
int32_t GetScreenListM(std::vector<double>* records, double x1, double y1, double x2, double y2) {
    const std::vector<VideoDisplay> displays =
        Video() ? Video()->Displays() : std::vector<VideoDisplay>{};
    for (const VideoDisplay& d : displays) {
        const double left = d.bounds.x, top = d.bounds.y;
        const double right = left + d.bounds.width, bottom = top + d.bounds.height;
        double visible[4] = {0, 0, 0, 0};
        // The comparisons are strict, so a screen that merely shares an edge with the rectangle
        // keeps the four zeros.
        if (left < x2 && top < y2 && right > x1 && bottom > y1) {
            visible[0] = std::max(left, x1);
            visible[1] = std::max(top, y1);
            visible[2] = std::min(right, x2);
            visible[3] = std::min(bottom, y2);
        }
        records->insert(records->end(), visible, visible + 4);
        records->insert(records->end(), {left, top, right, bottom});
    }
    return static_cast<int32_t>(displays.size());
}

void DeleteFileM(const char* path) {
    if (!path) return;
    // Depth first so folders are empty when their turn comes; FTW_PHYS so a
    // link is removed itself and what it points at is left alone.
    nftw(path, RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool DirectoryExists(const char* path) {
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder here, although DeleteFileM
    // would remove just the link.
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void SetWindowSizeM(int32_t width, int32_t height) {
    CWindowDelegate& d = WindowDelegate;
    // Compared with the stored size, not with what the window measures at the moment.
    if (width == d.storedWidth && height == d.storedHeight) return;
    d.storedWidth = d.wantedWidth = width;
    d.storedHeight = d.wantedHeight = height;
    UpdateRoomSize();
    // In full screen the new size is stored and flagged here for later.
    if (d.fullScreenActive) {
        d.needsResize = true;
        ReleaseConsole.Output("Setting needs resize flag in setwindowsize\n");
    }
}

void SetWindowPositionM(int32_t x, int32_t y) {
    if (WindowDelegate.fullScreenActive) return;
    if (IVideo* video = Video()) video->SetWindowPosition(x, y);
}

void CenterWindowM() {
    IVideo* video = Video();
    if (WindowDelegate.fullScreenActive || !video) return;
    const VideoDisplay screen = video->Displays().front();
    // Half of the spare room goes on each side, offset by the origin of the first display: a
    // 1280x720 window on a 1920x1080 screen at (0, 0) lands at (320, 180). A window larger than
    // the screen gets a position before the screen's origin.
    video->SetWindowPosition(
        screen.bounds.x + (screen.bounds.width - WindowDelegate.storedWidth) / 2,
        screen.bounds.y + (screen.bounds.height - WindowDelegate.storedHeight) / 2);
}

int32_t GetWindowXM() {
    int32_t x = 0;
    // Null stands for the coordinate that is not wanted.
    if (IVideo* video = Video()) video->GetWindowPosition(&x, nullptr);
    return x;
}

int32_t GetWindowYM() {
    int32_t y = 0;
    if (IVideo* video = Video()) video->GetWindowPosition(nullptr, &y);
    return y;
}

void SetMousePositionM(int32_t x, int32_t y) {
    // Without the focus the request is dropped, not kept for later.
    if (WindowDelegate.focusLost) return;
    if (IVideo* video = Video()) video->WarpMouse(x, y);
}

void SetWindowCaptionM(const char* text) {
    PropagateGameName(CaptionText(text).c_str());
}

void SetCopyrightM(const char* text) {
    PropagateCopyright(CaptionText(text).c_str());
}

void ToggleFullScreenM() {
    // The call is a toggle, so it is made only when the active state differs from the requested
    // one; otherwise a repeated request would flip the window back.
    if (WindowDelegate.fullScreenActive != GR_Window_Get_Fullscreen()) SafeToggleFullScreen();
    ReleaseConsole.Output("Calling GraphicsResetM\n");
    // Runs on every call, so a changed vertical sync setting is taken over even when the full
    // screen state stays as it is.
    WindowDelegate.waitForVBlank = FrameLoop.verticalSync != 0;
}

void SetWindowLimitsM(int32_t minWidth, int32_t minHeight, int32_t maxWidth, int32_t maxHeight) {
    CWindowDelegate& d = WindowDelegate;
    // The limits are stored even when no device is open to receive them.
    d.minWidth = minWidth;
    d.minHeight = minHeight;
    d.maxWidth = maxWidth;
    d.maxHeight = maxHeight;
    if (IVideo* video = Video()) video->SetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
}

void SetWindowCursorM(int32_t cursor) {
    // The kind is recorded even when it leads to a hidden cursor.
    WindowDelegate.windowCursor = cursor;
    // No cursor (-1) and the none-like kind -5 hide it; every other shows it.
    if (cursor == -1 || cursor == -5)
        HideMouseCursor();
    else
        ShowMouseCursor();
}

// *destination must be null or a block that VT_FREE accepts, never uninitialised. The old block is
// freed before source is read, so source must not point into it.
void TrimString(char** destination, const char* source) {
    if (!destination) return;
    if (*destination) VT_FREE(*destination);
    *destination = nullptr;
    if (!source) return;
    // Bytes are compared unsigned: UTF-8 bytes at either end are text.
    const auto* begin = reinterpret_cast<const unsigned char*>(source);
    const unsigned char* end = begin + std::strlen(source);
    while (begin < end && *begin <= 0x20) ++begin;
    while (end > begin && end[-1] <= 0x20) --end;
    // For two blanks, "Hi" and a line break, length is 2 and three bytes are allocated. A source
    // of blanks alone gives length 0 and so an empty string, not null.
    const size_t length = static_cast<size_t>(end - begin);
    auto* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, begin, length);
    copy[length] = '\0';
    *destination = copy;
}

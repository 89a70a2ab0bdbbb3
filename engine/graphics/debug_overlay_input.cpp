// The overlay's taps and its header: the tap sequences that show the header
// and the toggle menu, the header's "CLOSE" and the menu's toggles.
#include <cmath>
#include <cstdlib>

#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/window_state.h"

CDebugOverlayHooks DebugOverlayHooks;

// Corners of the window in turn, then its centre.
const uint32_t kHeaderTaps[7] = {TapStep(0, 0, 1), TapStep(9, 0, 1), TapStep(0, 0, 1),
                                 TapStep(9, 0, 1), TapStep(0, 9, 1), TapStep(9, 9, 1),
                                 TapStep(5, 5, 1)};
// The header sequence opens with the top corners and this one with the bottom corners, so their
// first steps differ. The centre appears twice at the end and needs two separate taps, because one
// tap advances the counter by at most one step.
const uint32_t kMenuTaps[8] = {TapStep(0, 9, 1), TapStep(9, 9, 1), TapStep(0, 9, 1),
                               TapStep(9, 9, 1), TapStep(0, 0, 1), TapStep(9, 0, 1),
                               TapStep(5, 5, 1), TapStep(5, 5, 1)};

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

void Toggle(uint8_t bit) {
    DebugOverlay.flags ^= bit;
}

}  // namespace

// Takes one tap per call and keeps its place in DebugOverlay.tapProgress between calls. Bad
// arguments, an empty window or a tap outside the grid return false and leave the progress as it
// was.
bool DebugOverlay_MatchTapSequence(const uint32_t* sequence, int32_t length, float x, float y) {
    CDebugOverlay& o = DebugOverlay;
    const int32_t w = GR_Window_Get_Width(), h = GR_Window_Get_Height();
    if (!sequence || length <= 0 || w <= 0 || h <= 0) return false;
    // In a window 800 wide, x = 790 gives 9.875 and so column 9, while x = 800 gives 10 and is
    // refused below.
    const int32_t column = static_cast<int32_t>(std::trunc(x / static_cast<float>(w) * 10.0f));
    const int32_t row = static_cast<int32_t>(std::trunc(y / static_cast<float>(h) * 10.0f));
    if (column < 0 || column > 9 || row < 0 || row > 9) return false;
    // The other sequence may have left the counter past this one's end.
    if (o.tapProgress >= length) o.tapProgress = 0;
    // TapStep(9, 0, 1) accepts columns 8 to 9 and rows 0 to 1, since the distance on each axis may
    // be at most 1.
    const uint32_t step = sequence[o.tapProgress];
    const int32_t tolerance = static_cast<int32_t>(step >> 16 & 0xFF);
    if (std::abs(column - static_cast<int32_t>(step & 0xFF)) > tolerance ||
        std::abs(row - static_cast<int32_t>(step >> 8 & 0xFF)) > tolerance) {
        // The tap that missed is not tried again as a first step; the sequence starts over with
        // the next tap.
        o.tapProgress = 0;
        return false;
    }
    if (++o.tapProgress < length) return false;
    o.tapProgress = 0;
    return true;
}

void DebugOverlay_HandleInput() {
    CDebugOverlay& o = DebugOverlay;
    float x = 0, y = 0;
    if (!DebugOverlayHooks.tap || !DebugOverlayHooks.tap(&x, &y)) return;
    const float w = static_cast<float>(GR_Window_Get_Width());
    // While the header is hidden only its own sequence is followed. The return keeps the tap that
    // completes it from also counting towards the menu sequence.
    if (!(o.flags & kOverlayHeader)) {
        if (DebugOverlay_MatchTapSequence(kHeaderTaps, 7, x, y)) o.flags |= kOverlayHeader;
        return;
    }
    // This box lies over the "CLOSE" text drawn at (w - 80, 80), so the two must move together.
    // The menu goes with the header, but the FPS and audio bits stay as they were.
    if (x > w - 80 && x < w - 16 && y >= 81 && y <= 95)
        o.flags &= static_cast<uint8_t>(~(kOverlayHeader | kOverlayMenu));
    if (o.flags & kOverlayMenu) {
        // These boxes match the lines DebugOverlay_DrawHeader puts at y = 10 and y = 30. With the
        // menu open, taps are not matched against a sequence.
        if (x >= 11 && x <= 73) {
            if (y >= 11 && y <= 25) Toggle(kOverlayFps);
            if (y >= 31 && y <= 45) Toggle(kOverlayAudio);
        }
    } else if (DebugOverlay_MatchTapSequence(kMenuTaps, 8, x, y)) {
        o.flags |= kOverlayMenu;
    }
}

void DebugOverlay_DrawHeader() {
    const uint8_t flags = DebugOverlay.flags;
    const int32_t w = GR_Window_Get_Width();
    DebugOverlay_DrawRect(0xC0000000u, 0, 0, static_cast<float>(w), 100);
    const bool marked = DebugOverlayHooks.loaderMarked && DebugOverlayHooks.loaderMarked();
    DebugOverlay_DrawTextCentred(kWhite, 40, w, "Zeko Games Runner v%d.%d(%d)[%s]%c", 1, 0, 9999,
                                 "r45024", marked ? '*' : ' ');
    const char* name = nullptr;
    int32_t major = 0, minor = 0;
    // Without the hook, or when it answers false, the game line is left out. A null name is
    // replaced because %s needs a valid string.
    if (DebugOverlayHooks.gameInfo && DebugOverlayHooks.gameInfo(&name, &major, &minor))
        DebugOverlay_DrawTextCentred(kWhite, 54, w, "Game : %s v%d.%d", name ? name : "", major,
                                     minor);
    DebugOverlay_DrawTextPlain(kWhite, static_cast<float>(w - 80), 80, "CLOSE");
    if (flags & kOverlayMenu) {
        DebugOverlay_DrawTextPlain(kWhite, 10, 10, "FPS : %s", flags & kOverlayFps ? "ON" : "OFF");
        DebugOverlay_DrawTextPlain(kWhite, 10, 30, "AUDIO : %s",
                                   flags & kOverlayAudio ? "ON" : "OFF");
    }
}

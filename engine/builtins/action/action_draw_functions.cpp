// The CD, cursor and web-page actions, and the drawing actions: sprites,
// backgrounds, texts and shapes drawn at once into the current frame, the
// draw colour and font, full screen, snapshots and effects. Positions take
// the caller's x and y under the relative flag. Drawing leaves the draw
// colour, alpha, font and alignment as it found them; action_colour and
// action_font set them for what is drawn afterwards.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/text_draw.h"
#include "engine/effects/particles.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/run/run_state.h"
#include "engine/run/screen_save.h"
#include "engine/runtime/instance.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/shell/url_open.h"
#include "engine/shell/window_delegate.h"
#include "engine/support/cd_audio.h"

namespace {

#define F(n) GetArgFloat(args, n)
#define I(n) GetArgInt32(args, n)
#define B(n) GetArgBool(args, n)

constexpr uint32_t kWhite = 0xFFFFFF;
// Window cursor kinds: the default arrow, and none.
constexpr int32_t kCursorDefault = 0;
constexpr int32_t kCursorNone = -1;

// [CD, cursor and web page] ------------------------------------------------------------

ACTION_BUILTIN(F_ActionCdPlay) {
    const int32_t first = I(0);
    CD_Play(first, I(1));
}
ACTION_BUILTIN(F_ActionCdStop) {
    CD_Stop();
}
ACTION_BUILTIN(F_ActionCdPause) {
    CD_Pause();
}
ACTION_BUILTIN(F_ActionCdResume) {
    CD_Resume();
}
ACTION_BUILTIN(F_ActionCdPresent) {
    Action_Answer(result, CD_Present());
}
ACTION_BUILTIN(F_ActionCdPlaying) {
    Action_Answer(result, CD_Playing());
}

// The sprite drawn at the mouse; the flag (above 0) shows the system cursor.
ACTION_BUILTIN(F_ActionSetCursor) {
    const int32_t sprite = I(0);
    const bool show = I(1) > 0;
    RunState.cursorSprite = sprite;
    if (show) {
        WindowDelegate.optionFlags |= kOptionShowCursor;
    } else {
        WindowDelegate.optionFlags &= ~kOptionShowCursor;
    }
    GR_Window_Set_Cursor(show ? kCursorDefault : kCursorNone);
}

bool StartsWithNoCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
    return true;
}

// Only an http or https address goes to the desktop's opener, as its one
// argument and without a shell; anything else, or an opener that cannot be
// started, is reported.
ACTION_BUILTIN(F_ActionWebpage) {
    const char* address = GetArgString(args, 0);
    const bool web =
        address && (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"));
    const UrlLauncher launch = UrlOpener.launch ? UrlOpener.launch : UrlOpen_Spawn;
    if (!web || !launch({UrlOpener.program, address}))
        RaiseError("Failed to open the webpage.", false);
}

// [sprites, backgrounds and texts] -----------------------------------------------------

// Unscaled, unturned, white and opaque (not at the draw alpha); a negative
// sub-image is the caller's image_index truncated.
ACTION_BUILTIN(F_ActionDrawSprite) {
    CSprite* sprite = Sprite_Data(I(0));
    const float x = Action_RelX(self, F(1));
    const float y = Action_RelY(self, F(2));
    int32_t frame = I(3);
    if (!sprite) {
        RaiseError("Trying to draw a non-existing sprite.", false);
        return;
    }
    if (frame < 0) frame = self ? static_cast<int32_t>(std::trunc(self->i_imageindex)) : 0;
    SpriteDraw(sprite, frame, kWhite, x, y, 1.0f, 1.0f, 0.0f, 1.0f);
}

// Over the whole room: once with its top-left corner at (x, y), or tiled in
// both directions from there.
ACTION_BUILTIN(F_ActionDrawBackground) {
    const CBackground* background = Background_Data(I(0));
    const float x = Action_RelX(self, F(1));
    const float y = Action_RelY(self, F(2));
    const bool tiled = I(3) > 0;
    if (!background) {
        RaiseError("Trying to draw a non-existing background.", false);
        return;
    }
    const CRoom* room = RunRooms.current;
    const float width = room ? static_cast<float>(room->m_width) : 0.0f;
    const float height = room ? static_cast<float>(room->m_height) : 0.0f;
    background->DrawTiled(tiled, tiled, kWhite, x, y, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, width, height);
}

ACTION_BUILTIN(F_ActionDrawText) {
    const std::string text = Action_ValueText(&args[0], true);
    GR_Text_Draw(text.c_str(), -1, -1, Action_RelX(self, F(1)), Action_RelY(self, F(2)));
}

ACTION_BUILTIN(F_ActionDrawTextTransformed) {
    const std::string text = Action_ValueText(&args[0], true);
    const float x = Action_RelX(self, F(1));
    const float y = Action_RelY(self, F(2));
    GR_Text_Draw_Transformed(text.c_str(), -1, -1, x, y, F(3), F(4), F(5));
}

// [shapes] ---------------------------------------------------------------------------

// The box x1, y1, x2, y2 of the first four arguments, moved by the caller
// under the relative flag.
struct Box {
    float x1, y1, x2, y2;
};
Box ReadBox(const CInstance* self, RValue* args) {
    return {Action_RelX(self, F(0)), Action_RelY(self, F(1)), Action_RelX(self, F(2)),
            Action_RelY(self, F(3))};
}

ACTION_BUILTIN(F_ActionDrawRectangle) {
    const Box b = ReadBox(self, args);
    GR_Draw_Rectangle(I(4) > 0, b.x1, b.y1, b.x2, b.y2);
}

// Colour 1 on the left edge, colour 2 on the right.
ACTION_BUILTIN(F_ActionDrawGradientHor) {
    const Box b = ReadBox(self, args);
    const auto c1 = static_cast<uint32_t>(I(4));
    const auto c2 = static_cast<uint32_t>(I(5));
    GR_Draw_Rectangle_Colour(c1, c2, c2, c1, false, b.x1, b.y1, b.x2, b.y2);
}

// Colour 1 at the top, colour 2 at the bottom.
ACTION_BUILTIN(F_ActionDrawGradientVert) {
    const Box b = ReadBox(self, args);
    const auto c1 = static_cast<uint32_t>(I(4));
    const auto c2 = static_cast<uint32_t>(I(5));
    GR_Draw_Rectangle_Colour(c1, c1, c2, c2, false, b.x1, b.y1, b.x2, b.y2);
}

ACTION_BUILTIN(F_ActionDrawEllipse) {
    const Box b = ReadBox(self, args);
    GR_Draw_Ellipse(B(4), b.x1, b.y1, b.x2, b.y2);
}

// Colour 1 at the centre, colour 2 at the edge.
ACTION_BUILTIN(F_ActionDrawEllipseGradient) {
    const Box b = ReadBox(self, args);
    GR_Draw_Ellipse_Colour(static_cast<uint32_t>(I(4)), static_cast<uint32_t>(I(5)), false, b.x1,
                           b.y1, b.x2, b.y2);
}

ACTION_BUILTIN(F_ActionDrawLine) {
    const Box b = ReadBox(self, args);
    GR_Draw_Line(b.x1, b.y1, b.x2, b.y2);
}

ACTION_BUILTIN(F_ActionDrawArrow) {
    const Box b = ReadBox(self, args);
    GR_Draw_Arrow(b.x1, b.y1, b.x2, b.y2, F(4));
}

// [settings, full screen, snapshots and effects] -----------------------------------------

ACTION_BUILTIN(F_ActionColour) {
    GR_Draw_Set_Colour(static_cast<uint32_t>(I(0)));
}

ACTION_BUILTIN(F_ActionFont) {
    const int32_t font = I(0);
    const int32_t halign = I(1);
    GR_Text_Set_Font(font);
    GR_Text_Set_HAlign(halign);
}

// Mode 1 windowed, 2 full screen, any other the opposite of the state last
// asked for.
ACTION_BUILTIN(F_ActionFullscreen) {
    action_fullscreen_direct(I(0));
}

ACTION_BUILTIN(F_ActionSnapshot) {
    Command_ScreenSave(GetArgString(args, 0));
}

// Below the instances when the flag is set, else above them.
ACTION_BUILTIN(F_ActionEffect) {
    const int32_t kind = I(0);
    const float x = Action_RelX(self, F(1));
    const float y = Action_RelY(self, F(2));
    const int32_t size = I(3);
    const int32_t colour = I(4);
    Effect_Create(B(5), kind, x, y, size, colour);
}

constexpr ActionName kDraw[] = {
    {"action_cd_play", F_ActionCdPlay, 2, true},
    {"action_cd_stop", F_ActionCdStop, 0, true},
    {"action_cd_pause", F_ActionCdPause, 0, true},
    {"action_cd_resume", F_ActionCdResume, 0, true},
    {"action_cd_present", F_ActionCdPresent, 0, true},
    {"action_cd_playing", F_ActionCdPlaying, 0, true},
    {"action_set_cursor", F_ActionSetCursor, 2, true},
    {"action_webpage", F_ActionWebpage, 1, true},
    {"action_draw_sprite", F_ActionDrawSprite, 4, false},
    {"action_draw_background", F_ActionDrawBackground, 4, false},
    {"action_draw_text", F_ActionDrawText, 3, false},
    {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6, true},
    {"action_draw_rectangle", F_ActionDrawRectangle, 5, false},
    {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6, true},
    {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6, true},
    {"action_draw_ellipse", F_ActionDrawEllipse, 5, false},
    {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6, true},
    {"action_draw_line", F_ActionDrawLine, 4, false},
    {"action_draw_arrow", F_ActionDrawArrow, 5, false},
    {"action_color", F_ActionColour, 1, false},
    {"action_colour", F_ActionColour, 1, false},
    {"action_font", F_ActionFont, 2, false},
    {"action_fullscreen", F_ActionFullscreen, 1, false},
    {"action_snapshot", F_ActionSnapshot, 1, true},
    {"action_effect", F_ActionEffect, 6, true},
};

}  // namespace

ActionNames Action_DrawNames() {
    return kDraw;
}

void action_fullscreen_direct(int32_t mode) {
    const bool fullscreen = mode == 1 ? false : mode == 2 ? true : !GR_Window_Get_Fullscreen();
    GR_Window_Set_Fullscreen(fullscreen);
}

// Which gamepad was used last, which family a pad belongs to (PlayStation,
// Xbox or neither: the HUD's button images follow), the pad's display name,
// and the input mode of a pointer device.
#include <string>

#include "engine/script/stack_trace.h"
#include "game/game_support.h"

using namespace gamesupport;

namespace {

// These scripts tell pads apart by their description text and hand the HUD a sprite number to
// match. PadDescription checks support, slot and connection in turn, then returns the text in
// lower case, and both family tests search that text for known parts. Each test stores 0 in its
// result before asking for the description, so an early return is already a valid "no". The sprite
// script asks for PlayStation first and Xbox second, and stores its choice in a global table. The
// last script stands apart and sets the input mode from one global flag.
constexpr int32_t kLastScannedSlot = 32;
constexpr int32_t kOsWindows = 0;
constexpr double kSpritePlayStation = 21, kSpriteXbox = 20, kSpriteGeneric = 18;

bool Script(CompiledScriptFn script, CInstance* self, CInstance* other, const RValue& arg) {
    RValue result;
    return IsSet(CallScript(script, self, other, result, arg));
}

// The pad's description lower-cased, or nothing (false) when gamepads are
// unsupported, the slot is -1 or nothing is connected there.
bool PadDescription(CInstance* self, CInstance* other, const RValue& slot, RValue* lower) {
    RValue result;
    if (!IsSet(CallScript(vtl_Script_gamepad_is_supported_2, self, other, result))) return false;
    if (Equal(Num(slot), -1)) return false;
    if (!Script(vtl_Script_gamepad_is_connected_2, self, other, slot)) return false;
    RValue description;
    CallScript(vtl_Script_gamepad_get_description_2, self, other, description, slot);
    // The parts that callers search for must be written in lower case, because the search runs on
    // this lowered text.
    CallBuiltin(bf::string_lower, self, other, *lower, description);
    return true;
}

bool Contains(CInstance* self, CInstance* other, const RValue& text, const char* part) {
    RValue result;
    // string_count takes the part first and the searched text second; swapped, it would look for
    // the whole description inside the part.
    return Above(Num(CallBuiltin(bf::string_count, self, other, result, RValue::Text(part), text)),
                 0);
}

double PadCount(CompiledScriptFn script, CInstance* self, CInstance* other, const RValue& slot) {
    RValue result;
    return Num(CallScript(script, self, other, result, slot));
}

}  // namespace

// Walks the slots upwards until it has seen as many connected pads as the
// device count (each empty slot extends the walk by one, never past slot
// 32): the highest connected slot met, 0 when none, -1 without gamepads.
RValue* vtl_Script_scr_gamepad_last(CInstance* self, CInstance* other, RValue* result, int,
                                    RValue**) {
    StackTraceScope frame(__func__);
    RValue answer;
    *result = Real(-1);
    if (!IsSet(CallScript(vtl_Script_gamepad_is_supported_2, self, other, answer))) return result;
    const double count =
        Num(CallScript(vtl_Script_gamepad_get_device_count_2, self, other, answer));
    // A count of 0 also answers -1. A final 0 can mean either a pad in slot 0 or that no connected
    // slot was met.
    if (!Above(count, 0)) return result;
    int32_t last = 0, missing = 0;
    // With a count of 2 and pads in slots 0 and 2, slot 1 raises missing to 1 and the bound to 3,
    // so slot 2 is still reached and becomes the answer; slot 3 ends the loop.
    for (int32_t slot = 0; slot < count + missing; ++slot) {
        if (Script(vtl_Script_gamepad_is_connected_2, self, other, Real(slot)))
            last = slot;
        else
            ++missing;
        // The check follows the query, so slot 32 itself is examined. If fewer pads are connected
        // than the count says, the empty slots would push the bound ahead forever without this
        // stop.
        if (slot >= kLastScannedSlot) break;
    }
    *result = Real(last);
    return result;
}

RValue* vtl_Script_gp_is_ps(CInstance* self, CInstance* other, RValue* result, int argc,
                            RValue** args) {
    StackTraceScope frame(__func__);
    const RValue slot = Arg(argc, args, 0);
    RValue d;
    *result = Real(0);
    if (!PadDescription(self, other, slot, &d)) return result;
    bool ps = false;
    // The trailing space keeps "ps4 " from matching inside a longer word such as "ps4x", while "
    // ps3" catches a description that ends in ps3. Once one part matches, the short circuit skips
    // the remaining searches.
    for (const char* part :
         {"playstation", "ps1 ", "ps2 ", "ps3 ", "ps4 ", "ps5 ", " ps3", "dualshock"})
        ps = ps || Contains(self, other, d, part);
    // Neither part is enough alone: both must appear somewhere in the description.
    ps =
        ps || (Contains(self, other, d, "sony") && Contains(self, other, d, "wireless controller"));
    // This compares the whole text, not a part of it. The bare name says nothing about the family,
    // so the axis and button counts decide.
    const bool wireless = TextOf(d) == "wireless controller";
    if (!ps && wireless) {
        const double os = Num(GetVar(self, bv::os_type));
        const double axes = PadCount(vtl_Script_gamepad_axis_count_2, self, other, slot);
        const double buttons = PadCount(vtl_Script_gamepad_button_count_2, self, other, slot);
        // On Windows 19 buttons with 6 axes count as PlayStation; on the Mac it is 14 buttons with
        // 64 axes or 16 with 62. Under another os_type the bare name stays unrecognised.
        if (Equal(os, kOsWindows))
            ps = Equal(buttons, 19) && Equal(axes, 6);
        else if (Equal(os, kOsMac))
            ps = (Equal(axes, 64) && Equal(buttons, 14)) || (Equal(axes, 62) && Equal(buttons, 16));
    }
    *result = Real(ps ? 1 : 0);
    return result;
}

RValue* vtl_Script_gp_is_xb(CInstance* self, CInstance* other, RValue* result, int argc,
                            RValue** args) {
    StackTraceScope frame(__func__);
    RValue d;
    *result = Real(0);
    if (!PadDescription(self, other, Arg(argc, args, 0), &d)) return result;
    bool xb = false;
    for (const char* part : {"x-box", "xbox", "x360", "nvidia controller"})
        xb = xb || Contains(self, other, d, part);
    *result = Real(xb ? 1 : 0);
    return result;
}

RValue* vtl_Script_scr_clean_controller_name(CInstance* self, CInstance* other, RValue* result,
                                             int argc, RValue** args) {
    StackTraceScope frame(__func__);
    RValue name, replaced;
    CallScript(vtl_Script_gamepad_get_description_2, self, other, name, Arg(argc, args, 0));
    // This works on the description as reported, not lower-cased, because the match is
    // case-sensitive and the result is a display name. Text without this phrase passes through and
    // is just trimmed.
    CallBuiltin(bf::string_replace, self, other, replaced, name,
                RValue::Text("Xbox 360 Controller (XInput STANDARD GAMEPAD)"),
                RValue::Text("XInput Gamepad"));
    CallScript(vtl_Script_string_trim, self, other, *result, replaced);
    return result;
}

// A description of both families counts as PlayStation.
RValue* vtl_Script_scr_set_gamepad_sprite(CInstance* self, CInstance* other, RValue* result,
                                          int argc, RValue** args) {
    StackTraceScope frame(__func__);
    const RValue slot = Arg(argc, args, 1);
    const double sprite = Script(vtl_Script_gp_is_ps, self, other, slot)   ? kSpritePlayStation
                          : Script(vtl_Script_gp_is_xb, self, other, slot) ? kSpriteXbox
                                                                           : kSpriteGeneric;
    // Argument 0 is the index in the sprite table and argument 1 the pad's slot, so the two may
    // differ.
    Var(g_pGlobal, uv::gp_sprites, static_cast<int32_t>(Num(Arg(argc, args, 0)))) = sprite;
    *result = Real(0);
    return result;
}

RValue* vtl_Script_scr_set_input_mode_touch_or_mouse(CInstance*, CInstance*, RValue* result, int,
                                                     RValue**) {
    StackTraceScope frame(__func__);
    // Exactly 1 selects touch; another value gives mouse.
    GlobalVar(uv::input_mode) =
        Equal(Num(GlobalVar(uv::touch_or_mouse)), 1) ? kInputTouch : kInputMouse;
    *result = Real(0);
    return result;
}

// The global built-in variables of keyboard and mouse (device 0) and of the
// score, lives and health display.
//
// Captions are shared strings: a string value is kept by reference; any
// other value is stored as its text form (never as a string reference to a
// payload that is not one).
#include <cstdint>

#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/graphics/display_state.h"
#include "engine/room/window_mapping.h"
#include "engine/run/input_state.h"
#include "engine/run/run_state.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/utf8.h"

namespace {

using I = CInstance;
using V = const RValue;

// The mouse variables carry no device number of their own, so the getters and setters below pass
// this one.
constexpr int32_t kMouseDevice = 0;

// [keyboard and mouse] -------------------------------------------------------

bool Get_MouseX(I*, uint32_t, RValue* o) {
    // The position is asked of the window mapping at each read and is a room coordinate; nothing
    // is cached here. It has no setter, so a script cannot move the mouse by assigning it.
    return BuiltinResult(o, GR_Window_Mouse_Room_X(kMouseDevice));
}
bool Get_MouseY(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, GR_Window_Mouse_Room_Y(kMouseDevice));
}
bool Get_MouseButton(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, IO_GetMouseButton(kMouseDevice));
}
bool Set_MouseButton(I*, uint32_t, V* v) {
    // The value comes first and the device second. Both are integers, so swapping them would still
    // compile and would write to the wrong device.
    IO_SetMouseButton(BuiltinValue_Int(v), kMouseDevice);
    return true;
}
bool Get_MouseLastButton(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, IO_GetMouseLastButton(kMouseDevice));
}
bool Set_MouseLastButton(I*, uint32_t, V* v) {
    IO_SetMouseLastButton(BuiltinValue_Int(v), kMouseDevice);
    return true;
}
bool Get_KeyboardKey(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, IO_GetCurrentKey());
}
bool Set_KeyboardKey(I*, uint32_t, V* v) {
    IO_SetCurrentKey(BuiltinValue_Int(v));
    return true;
}
bool Get_KeyboardLastKey(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, IO_GetLastKey());
}
bool Set_KeyboardLastKey(I*, uint32_t, V* v) {
    IO_SetLastKey(BuiltinValue_Int(v));
    return true;
}

bool Get_KeyboardLastChar(I*, uint32_t, RValue* o) {
    // Room for one character: a 16-bit code takes at most three bytes in UTF-8, and the fourth
    // holds the terminator. For example, U+20AC becomes E2 82 AC followed by 0.
    char text[4] = {};
    char* cursor = text;
    // The call moves cursor past the bytes it wrote, so the terminator goes directly behind them
    // whatever their number.
    UTF8_PutChar(&cursor, IO_GetLastChar());
    *cursor = '\0';
    return BuiltinText(o, text);
}
// Only a string with text is used: its first byte, taken as a signed 8-bit
// number (so a character outside ASCII gives a negative one).
bool Set_KeyboardLastChar(I*, uint32_t, V* v) {
    if (v->Kind() != VALUE_STRING || !v->pString || !v->pString->m_Text) return true;
    // The signed step matters for bytes from 0x80 up: 0xC3 becomes -61, and the cast to 16 bits
    // turns that into 65475 (0xFFC3). An ASCII byte such as 65 passes through unchanged.
    const auto first = static_cast<int8_t>(v->pString->m_Text[0]);
    IO_SetLastChar(static_cast<uint16_t>(first));
    return true;
}

bool Get_KeyboardString(I*, uint32_t, RValue* o) {
    return BuiltinText(o, IO_GetKeyboardString());
}
bool Set_KeyboardString(I*, uint32_t, V* v) {
    // A number is not turned into text here, as a caption would be. Whatever is not a string with
    // a payload reaches the input state as a null pointer.
    const bool text = v->Kind() == VALUE_STRING && v->pString;
    IO_SetKeyboardString(text ? v->pString->m_Text : nullptr);
    return true;
}

// [display of score, lives and health] --------------------------------------

bool Get_CursorSprite(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.cursorSprite);
}
bool Set_CursorSprite(I*, uint32_t, V* v) {
    RunState.cursorSprite = BuiltinValue_Int(v);
    return true;
}
bool Get_ShowScore(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.showScore ? 1 : 0);
}
bool Set_ShowScore(I*, uint32_t, V* v) {
    // The flag needs a positive value, so show_score = -1 switches it off. The same holds for
    // show_lives and show_health.
    RunState.showScore = BuiltinValue_Flag(v);
    // Raised on each assignment, even when the flag keeps its value; the lives and health setters
    // do not raise it.
    RunState.scoreDisplayChanged = true;
    return true;
}
bool Get_ShowLives(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.showLives ? 1 : 0);
}
bool Set_ShowLives(I*, uint32_t, V* v) {
    RunState.showLives = BuiltinValue_Flag(v);
    return true;
}
bool Get_ShowHealth(I*, uint32_t, RValue* o) {
    return BuiltinResult(o, RunState.showHealth ? 1 : 0);
}
bool Set_ShowHealth(I*, uint32_t, V* v) {
    RunState.showHealth = BuiltinValue_Flag(v);
    return true;
}

// A field that holds no caption is tested first, so MakeStringValueFromRef is called only with a
// real string.
bool ReadCaption(RefString* caption, RValue* o) {
    if (!caption) return BuiltinText(o, nullptr);
    MakeStringValueFromRef(o, caption);
    return true;
}

// The field is a template argument, so one body serves all three captions and each instance of it
// is still a plain function that fits the registration call.
template <RefString* CRunState::*Caption>
bool Get_Caption(I*, uint32_t, RValue* o) {
    return ReadCaption(RunState.*Caption, o);
}
template <RefString* CRunState::*Caption>
bool Set_Caption(I*, uint32_t, V* v) {
    RefString*& stored = RunState.*Caption;
    // The new reference is taken before the old one is released. If the value is the very string
    // already stored, its count goes from n to n + 1 and back to n; in the other order it could
    // reach 0 and be freed before it is stored again.
    RefString* replacement = Builtin_CaptionString(v);
    if (stored) stored->Release();
    stored = replacement;
    return true;
}

}  // namespace

// Returns a reference that the caller owns and must release, as Set_Caption does on the next
// assignment. A string value without a payload gives null, so callers have to allow for that.
RefString* Builtin_CaptionString(const RValue* value) {
    if (value->Kind() == VALUE_STRING) {
        if (value->pString) ++value->pString->m_RefCount;
        return value->pString;
    }
    // The text form goes into a string of its own, whose one reference the
    // caller receives.
    int capacity = 64;
    // The 64 bytes are only a start. ValueToText gets the addresses of cursor, start and capacity,
    // so it can move the text to another buffer; that is why start, and not a saved copy of it, is
    // read and freed afterwards.
    char* start = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    // Terminated at once, so the buffer is a valid text even if nothing is appended.
    start[0] = '\0';
    char* cursor = start;
    ValueToText(&cursor, &start, &capacity, value);
    RValue text;
    MakeStringValue(&text, start);
    MemoryManager::Free(start);
    RefString* shared = text.pString;
    // The local value text gives up its own reference when it goes out of scope. The count goes
    // from 1 to 2 here and back to 1 on return; without this line the caller would receive a
    // string already freed.
    ++shared->m_RefCount;
    return shared;
}

// Called from RegisterGlobalVariables after the room family, and the order of the lines is the
// table order. Only the two mouse coordinates are read-only here.
void RegisterInputAndDisplayVariables() {
    AddBuiltinVariable("mouse_x", Get_MouseX, nullptr, false);
    AddBuiltinVariable("mouse_y", Get_MouseY, nullptr, false);
    AddBuiltinVariable("mouse_button", Get_MouseButton, Set_MouseButton, true);
    AddBuiltinVariable("mouse_lastbutton", Get_MouseLastButton, Set_MouseLastButton, true);
    AddBuiltinVariable("keyboard_key", Get_KeyboardKey, Set_KeyboardKey, true);
    AddBuiltinVariable("keyboard_lastkey", Get_KeyboardLastKey, Set_KeyboardLastKey, true);
    AddBuiltinVariable("keyboard_lastchar", Get_KeyboardLastChar, Set_KeyboardLastChar, true);
    AddBuiltinVariable("keyboard_string", Get_KeyboardString, Set_KeyboardString, true);

    AddBuiltinVariable("cursor_sprite", Get_CursorSprite, Set_CursorSprite, true);
    AddBuiltinVariable("show_score", Get_ShowScore, Set_ShowScore, true);
    AddBuiltinVariable("show_lives", Get_ShowLives, Set_ShowLives, true);
    AddBuiltinVariable("show_health", Get_ShowHealth, Set_ShowHealth, true);
    // Getter and setter must name the same field; a mixed pair would compile and read one caption
    // while writing another.
    AddBuiltinVariable("caption_score", Get_Caption<&CRunState::captionScore>,
                       Set_Caption<&CRunState::captionScore>, true);
    AddBuiltinVariable("caption_lives", Get_Caption<&CRunState::captionLives>,
                       Set_Caption<&CRunState::captionLives>, true);
    AddBuiltinVariable("caption_health", Get_Caption<&CRunState::captionHealth>,
                       Set_Caption<&CRunState::captionHealth>, true);
}

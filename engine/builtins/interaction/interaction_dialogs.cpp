// The Interaction family's dialogs: splash settings and shows, message and
// question dialogs (queued, answered later through the asynchronous event of
// sub-type 63), the message window and its styling stubs, menus, text and
// login entry, and the file-name panels.
//
// Sections: [texts] [splash] [dialogs] [messages and menus] [entry] [file names]
#include <string>

#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/input_state.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/support_various.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/shell/file_panels.h"
#include "engine/shell/message_window.h"
#include "engine/shell/panels.h"
#include "engine/support/save_area.h"

// Implements the dialog built-ins as functions of one shared signature and groups them in constant
// name tables, which the functions at the end hand to the registration as spans. A typical
// built-in copies its script arguments into local strings, calls the panel, message-window or
// input-query layer, and writes the answer to result. The asynchronous forms return a request id
// instead of an answer. Splash settings live in the InteractionFamily record, and several
// built-ins finish with IO_Clear so that input from before or during the dialog is not left for
// the game.
class CInstance;

#define DIALOG_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

namespace {

// [texts] ---------------------------------------------------------------------

// The text of any value, with "#" as a line break under the legacy rule.
std::string DialogText(const RValue* value) {
    int capacity = 16;
    char* start = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = start;
    // The buffer, the write position and the capacity are passed by address so that the conversion
    // can replace the 16-byte buffer with a larger one. Only start is valid afterwards; a copy of
    // the pointer taken before this call could be stale.
    ValueToText(&cursor, &start, &capacity, value);
    Support_ConvertHashNewlines(start);
    std::string text(start);
    // The text has been copied into the string by now. The buffer came from MemoryManager, so it
    // has to go back there and not to free or delete.
    MemoryManager::Free(start);
    return text;
}

// Building a std::string from a null pointer is undefined, so text arguments pass through here
// before they are stored; null becomes the empty text.
const char* OrEmpty(const char* text) {
    return text ? text : "";
}

void Log(const char* line) {
    // The line goes in as an argument of "%s", so a percent sign inside it is printed and not read
    // as a format.
    ReleaseConsole.Output("%s", line);
}

// [splash] --------------------------------------------------------------------

CSplashSettings& Splash() {
    return InteractionFamily.splash;
}

// The name tables hold plain function pointers, which carry no data, so the flag to set is fixed
// at compile time: each member pointer yields its own function.
template <bool CSplashSettings::*Flag>
DIALOG_BUILTIN(F_SplashSetFlag) {
    Splash().*Flag = GetArgBool(args, 0);
}
DIALOG_BUILTIN(F_SplashSetCaption) {
    Splash().caption = OrEmpty(GetArgString(args, 0));
}
DIALOG_BUILTIN(F_SplashSetSize) {
    Splash().width = GetArgInt32(args, 0);
    Splash().height = GetArgInt32(args, 1);
}
DIALOG_BUILTIN(F_SplashSetColour) {
    Splash().colour = GetArgInt32(args, 0);
}
DIALOG_BUILTIN(F_SplashSetScale) {
    Splash().scale = GetArgReal(args, 0);
}

// The shows read their file and timing, show nothing, and leave no input
// behind, as a shown splash would.
DIALOG_BUILTIN(F_SplashShowVideo) {
    GetArgString(args, 0);
    GetArgBool(args, 1);
    IO_Clear();
}
DIALOG_BUILTIN(F_SplashShowImage) {
    GetArgString(args, 0);
    GetArgInt32(args, 1);
    IO_Clear();
}
DIALOG_BUILTIN(F_SplashShowText) {
    GetArgString(args, 0);
    GetArgInt32(args, 1);
    IO_Clear();
}

// The two flags are stored as opposites: true gives fullscreen on and main off, false the reverse.
// This overwrites whatever splash_set_fullscreen and splash_set_main stored before.
void SetFullscreenShow(bool fullscreen) {
    Splash().fullscreen = fullscreen;
    Splash().main = !fullscreen;
}
DIALOG_BUILTIN(F_ShowImage) {
    GetArgString(args, 0);
    SetFullscreenShow(GetArgBool(args, 1));
    GetArgInt32(args, 2);
    IO_Clear();
}
DIALOG_BUILTIN(F_ShowVideo) {
    GetArgString(args, 0);
    SetFullscreenShow(GetArgBool(args, 1));
    GetArgBool(args, 2);
    IO_Clear();
}
DIALOG_BUILTIN(F_ShowText) {
    GetArgString(args, 0);
    SetFullscreenShow(GetArgBool(args, 1));
    // The colour lands in the same field that splash_set_color writes, so the later of the two
    // calls wins.
    Splash().colour = GetArgInt32(args, 2);
    GetArgInt32(args, 3);
    IO_Clear();
}

using S = CSplashSettings;
// The number in each row must cover the highest argument index its function reads: F_SplashSetSize
// reads arguments 0 and 1, hence 2. Rows are registered from top to bottom.
constexpr InteractionName kSplash[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashSetFlag<&S::fullscreen>, 1},
    {"splash_set_border", F_SplashSetFlag<&S::border>, 1},
    {"splash_set_adapt", F_SplashSetFlag<&S::adapt>, 1},
    {"splash_set_top", F_SplashSetFlag<&S::top>, 1},
    {"splash_set_main", F_SplashSetFlag<&S::main>, 1},
    {"splash_set_cursor", F_SplashSetFlag<&S::cursor>, 1},
    {"splash_set_interrupt", F_SplashSetFlag<&S::interrupt>, 1},
    {"splash_set_stop_key", F_SplashSetFlag<&S::stopKey>, 1},
    {"splash_set_stop_mouse", F_SplashSetFlag<&S::stopMouse>, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_color", F_SplashSetColour, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_show_video", F_SplashShowVideo, 2},
    {"splash_show_image", F_SplashShowImage, 2},
    {"splash_show_text", F_SplashShowText, 2},
};
constexpr InteractionName kShows[] = {
    {"show_image", F_ShowImage, 3},
    {"show_video", F_ShowVideo, 3},
    {"show_text", F_ShowText, 4},
};

// [dialogs] -------------------------------------------------------------------

void SetId(RValue& result, int32_t id) {
    // A double holds every 32-bit integer exactly, so the id survives the conversion and can be
    // compared for equality later.
    result = RValue::Real(static_cast<double>(id));
}

DIALOG_BUILTIN(F_ShowMessage) {
    const std::string text = DialogText(&args[0]);
    ShowErrorWindowM(text.c_str());
    // Clearing has to follow the window call, or input arriving during it would remain. The
    // asynchronous form below only queues a request and clears nothing.
    IO_Clear();
}
DIALOG_BUILTIN(F_ShowMessageAsync) {
    SetId(result,
          InputQuery_ShowMessageAsync(Interaction_DialogCaption(), DialogText(&args[0]).c_str()));
}
// The blocking question is gone: a message says which form to use.
DIALOG_BUILTIN(F_ShowQuestion) {
    // Only the notice is issued; result is left as the caller passed it.
    InputQuery_Deprecated(Interaction_DialogCaption(), "show_question", "show_question_async");
}
DIALOG_BUILTIN(F_ShowQuestionAsync) {
    SetId(result,
          InputQuery_ShowQuestionAsync(Interaction_DialogCaption(), DialogText(&args[0]).c_str()));
}
DIALOG_BUILTIN(F_ShowError) {
    // The text is copied before the second argument is read, so it does not depend on how long the
    // pointer from GetArgString stays valid.
    const std::string message = OrEmpty(GetArgString(args, 0));
    RaiseError(message.c_str(), GetArgBool(args, 1));
}
DIALOG_BUILTIN(F_ShowInfo) {
    Log("show_info(str) not supported\n");
}
DIALOG_BUILTIN(F_LoadInfo) {
    Log("load_info(str) not supported\n");
    result = RValue::Real(0);
}

constexpr InteractionName kDialogs[] = {
    {"show_message", F_ShowMessage, 1},   {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question", F_ShowQuestion, 1}, {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},       {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
};

// [messages and menus] --------------------------------------------------------

DIALOG_BUILTIN(F_ShowMessageExt) {
    // Four texts are fetched in a row, and each is copied before the next call, so that a later
    // GetArgString cannot disturb an earlier text.
    const std::string message = OrEmpty(GetArgString(args, 0));
    const std::string b1 = OrEmpty(GetArgString(args, 1));
    const std::string b2 = OrEmpty(GetArgString(args, 2));
    const std::string b3 = OrEmpty(GetArgString(args, 3));
    result = RValue::Real(ShowMessageExtM(message.c_str(), b1.c_str(), b2.c_str(), b3.c_str()));
    IO_Clear();
}

DIALOG_BUILTIN(F_MessageBackground) {
    const int32_t index = GetArgInt32(args, 0);
    // An index with no background is passed on as -1, so the call is still made. message_button
    // below differs: an unknown sprite returns early and leaves the present button sprite in
    // place.
    MessageSetBackgroundM(Background_Exists(index) ? index : -1);
}
DIALOG_BUILTIN(F_MessageButton) {
    const int32_t index = GetArgInt32(args, 0);
    if (!Sprite_Exists(index)) return;
    MessageSetButtonSpriteM(index);
}

// The styling stubs each write their own line (their spelling is the one
// scripts have always seen).
template <const char* Line>
DIALOG_BUILTIN(F_LogOnly) {
    Log(Line);
}
// These lines are named arrays because a string literal cannot be a template argument. Each array
// gives F_LogOnly a separate function for the table.
constexpr char kTextFont[] = "message_text_font(name,size,color,style) not impleneted\n";
constexpr char kButtonFont[] = "message_button_font(name,size,color,style) not impleneted\n";
constexpr char kInputFont[] = "message_input_font(name,size,color,style) not impleneted\n";
constexpr char kAlpha[] = "message_alpha(alpha) not impleneted\n";
constexpr char kMouseColour[] = "message_mouse_color(col) not impleneted\n";
constexpr char kInputColour[] = "message_input_color(col) not impleneted\n";
constexpr char kPosition[] = "message_position(x,y) not impleneted\n";
constexpr char kSize[] = "message_size(w,h)not impleneted\n";
constexpr char kCaption[] = "message_caption(show,str) not impleneted\n";

// For stubs that scripts call for a number: it logs like F_LogOnly but also writes 0 to result.
template <const char* Line>
DIALOG_BUILTIN(F_LogZero) {
    Log(Line);
    result = RValue::Real(0);
}
constexpr char kMenu[] = "show_menu(str,default) not implemented.\n";
constexpr char kMenuPos[] = "show_menu_pos(X,Y,str,default) not implemented.\n";
constexpr char kColour[] = "get_color(def) is not implemented\n";

constexpr InteractionName kMessageExt[] = {{"show_message_ext", F_ShowMessageExt, 4}};
constexpr InteractionName kMessages[] = {
    {"message_background", F_MessageBackground, 1},
    {"message_button", F_MessageButton, 1},
    {"message_text_font", F_LogOnly<kTextFont>, 4},
    {"message_button_font", F_LogOnly<kButtonFont>, 4},
    {"message_input_font", F_LogOnly<kInputFont>, 4},
    {"message_alpha", F_LogOnly<kAlpha>, 1},
    {"message_mouse_color", F_LogOnly<kMouseColour>, 1},
    {"message_input_color", F_LogOnly<kInputColour>, 1},
    {"message_position", F_LogOnly<kPosition>, 2},
    {"message_size", F_LogOnly<kSize>, 2},
    {"message_caption", F_LogOnly<kCaption>, 2},
};
constexpr InteractionName kMenus[] = {
    {"show_menu", F_LogZero<kMenu>, 2},
    {"show_menu_pos", F_LogZero<kMenuPos>, 4},
    {"get_color", F_LogZero<kColour>, 1},
};

// [entry] ---------------------------------------------------------------------

DIALOG_BUILTIN(F_GetString) {
    InputQuery_Deprecated(Interaction_DialogCaption(), "get_string", "get_string_async");
}
DIALOG_BUILTIN(F_GetInteger) {
    InputQuery_Deprecated(Interaction_DialogCaption(), "get_integer", "get_integer_async");
}
// get_string_async and get_integer_async: the prompt as given, the default
// as the text of its value.
DIALOG_BUILTIN(F_GetStringAsync) {
    const std::string prompt = OrEmpty(GetArgString(args, 0));
    // The default may be any value, so it goes through DialogText, which also applies the "#"
    // rule. The prompt is read as a string and gets no such conversion here.
    const std::string defaultText = DialogText(&args[1]);
    SetId(result, InputQuery_GetStringAsync(Interaction_DialogCaption(), prompt.c_str(),
                                            defaultText.c_str()));
}
DIALOG_BUILTIN(F_GetIntegerAsync) {
    // Forwards to the text form, so both names queue the same kind of request and a numeric
    // default is sent as text.
    F_GetStringAsync(result, self, other, argc, args);
}
DIALOG_BUILTIN(F_GetLoginAsync) {
    const std::string user = OrEmpty(GetArgString(args, 0));
    const std::string password = OrEmpty(GetArgString(args, 1));
    // Unlike the other requests, this one passes no dialog caption.
    SetId(result, InputQuery_GetLoginAsync(user.c_str(), password.c_str()));
}

constexpr InteractionName kEntry[] = {
    {"get_string", F_GetString, 2},          {"get_string_async", F_GetStringAsync, 2},
    {"get_integer", F_GetInteger, 2},        {"get_integer_async", F_GetIntegerAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
};

// [file names] ----------------------------------------------------------------

// The panel's path as the result ("" when cancelled); a chosen path joins
// the paths the file layer may read (open) or write (save) outside its areas.
void FileNameResult(RValue& result, char* path, bool save) {
    // Takes over path, which may be null after a cancelled panel. The permission is recorded
    // first, so a script can use the returned name straight away.
    if (path) {
        if (save)
            SaveArea_AllowPath(path);
        else
            Bundle_AllowPath(path);
    }
    SetStringValue(&result, path ? path : "");
    // Freed last, because both the permission call and SetStringValue read the path. Callers must
    // not touch it after this function.
    if (path) MemoryManager::Free(path);
    IO_Clear();
}

// Owns copies of the panel's texts, so the pointers taken from it stay valid for as long as the
// panel call runs.
struct PanelArgs {
    std::string filter, name, directory, title;
};

PanelArgs ReadPanelArgs(RValue* args, bool extended) {
    PanelArgs p;
    p.filter = OrEmpty(GetArgString(args, 0));
    p.name = OrEmpty(GetArgString(args, 1));
    // The plain forms are registered with two arguments, so indexes 2 and 3 may be read only for
    // the extended ones. Otherwise directory and title stay empty.
    if (extended) {
        p.directory = OrEmpty(GetArgString(args, 2));
        p.title = OrEmpty(GetArgString(args, 3));
    }
    return p;
}

template <bool Save, bool Extended>
DIALOG_BUILTIN(F_GetFileName) {
    const PanelArgs p = ReadPanelArgs(args, Extended);
    // The plain forms pass null and not an empty text, which lets the panel tell "not given" from
    // an empty directory or title supplied by the script.
    const char* directory = Extended ? p.directory.c_str() : nullptr;
    const char* title = Extended ? p.title.c_str() : nullptr;
    char* path = Save ? ZKGetSaveFileName(p.filter.c_str(), p.name.c_str(), directory, title)
                      : ZKGetOpenFileName(p.filter.c_str(), p.name.c_str(), directory, title);
    FileNameResult(result, path, Save);
}

// For stubs whose result is a text: it logs the line and returns "", the same value a cancelled
// file panel gives.
template <const char* Line>
DIALOG_BUILTIN(F_LogEmptyText) {
    Log(Line);
    SetStringValue(&result, "");
}
constexpr char kDirectory[] = "get_directory(dname) not implemented.\n";
constexpr char kDirectoryAlt[] = "get_directory_alt(capt,root) not implemented.\n";

// The first template flag picks the save panel over the open one, the second the extended form.
// Rows with the second flag true need 4 arguments, since ReadPanelArgs then reads indexes 0 to 3.
constexpr InteractionName kFiles[] = {
    {"get_open_filename", F_GetFileName<false, false>, 2},
    {"get_open_filename_ext", F_GetFileName<false, true>, 4},
    {"get_save_filename", F_GetFileName<true, false>, 2},
    {"get_save_filename_ext", F_GetFileName<true, true>, 4},
    {"get_directory", F_LogEmptyText<kDirectory>, 1},
    {"get_directory_alt", F_LogEmptyText<kDirectoryAlt>, 2},
};

}  // namespace

// The span only points at the table. That is sound because the tables have static storage; a table
// local to the function would leave the caller with a dangling view.
InteractionNames Interaction_SplashNames() {
    return kSplash;
}
InteractionNames Interaction_ShowNames() {
    return kShows;
}
InteractionNames Interaction_DialogNames() {
    return kDialogs;
}
InteractionNames Interaction_MessageExtNames() {
    return kMessageExt;
}
InteractionNames Interaction_MessageNames() {
    return kMessages;
}
InteractionNames Interaction_MenuNames() {
    return kMenus;
}
InteractionNames Interaction_EntryNames() {
    return kEntry;
}
InteractionNames Interaction_FileNames() {
    return kFiles;
}

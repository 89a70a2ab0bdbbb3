// The error report: header naming the failing event, the message, and the
// "called from" chain of compiled functions; and the growable console the
// report is collected in.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "engine/runtime/console.h"

struct RefString;
struct RValue;

// What the error report asks of the modules above it. Each fills in its
// entries when installed at start-up; an empty entry is skipped.
struct CErrorReportHooks {
    // The application's error window (engine/shell): shows the text and
    // returns when it is closed.
    void (*showWindow)(const char* text) = nullptr;
    // A timeline's name, for errors in its moments (engine/data).
    const char* (*timelineName)(int32_t timeline) = nullptr;
    // The game option to abort on every error (engine/data).
    bool (*abortOnEveryError)() = nullptr;
    // Held keyboard and mouse input is cleared (engine/run).
    void (*clearInput)() = nullptr;
    // The runner stops after an aborting error (engine/run).
    void (*stopRunner)() = nullptr;
};
extern CErrorReportHooks ErrorReportHooks;

// Shows the error window with the text (without one, the text goes to the
// error console) and returns when it is closed.
void Error_ShowWindow(const char* text);

// Builds the report ("FATAL " first when fatal) and shows it unless the game
// is already aborting.
void RaiseError(const char* message, bool fatal);
// Shows, records and prints an error text. Unless headless, the error box is
// shown while error dialogs are on (closing it always ends the game); held
// input is cleared; the text becomes the last error; "ERROR!!! :: %s" is
// printed unless errors are suppressed; the error flag is set. With abort (or
// the game option to abort on every error) the game starts aborting: the
// pending room code becomes -400 and later errors are dropped. Under the
// record policy of tests the abort is counted instead.
void ShowErrorMessage(const char* message, bool abort);

// The modal error box. Its text: a line of 43 "_" between "\r\n" pairs, then
// the message line by line (CR, LF or a CR/LF pair end a line, each ending
// "\r\n"; a tab becomes seven blanks), cut at twice the message length plus
// 256 bytes. True when the user chose to abort, which on this platform is
// always the answer.
bool FormatErrorBox(const char* message, bool offerAbort);

// The error form: created once at start-up, it holds the box text and
// whether the box offers to abort.
struct CErrorForm {
    char* text = nullptr;
    bool offerAbort = false;
};
void Error_CreateForm();
const CErrorForm* Error_Form();

// Settings that steer error handling: error dialogs (on at start, off with
// "-noerrors", on again when the game options are reset) and headless (no
// dialogs at all). The game option to abort on every error comes through
// ErrorReportHooks.
void Error_SetDialogsOn(bool on);
bool Error_DialogsOn();
void Error_SetHeadless(bool on);
// Aborts requested while the record policy is in force (for tests).
int Error_RecordedAborts();

// The text of the last error (null before any), the error flag, the abort latch.
RefString* Error_LastText();
// Replaces the last error text: a string value is shared, anything else
// clears it.
void Error_SetLastText(const RValue* text);
bool Error_Occurred();
void Error_SetOccurred(bool occurred);
bool Error_Aborting();
// Back to the start-up state (no last text, flag and latch clear, dialogs
// on, not headless).
void Error_Reset();

// A console that collects its output in one growing text.
class TErrStreamConsole : public tagIConsole {
public:
    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool IsReady() override { return true; }
    void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* fmt, va_list args) override;

    const char* Text() const { return m_text; }
    int Capacity() const { return m_capacity; }

private:
    int m_capacity;
    char* m_text;
    int m_length = 0;
};

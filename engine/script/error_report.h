// The error report: header naming the failing event, the message, and the
// "called from" chain of compiled functions; and the growable console the
// report is collected in.
#pragma once

#include <cstdarg>

#include "engine/runtime/console.h"

struct RefString;

// Builds the report ("FATAL " first when fatal) and shows it unless the game
// is already aborting.
void RaiseError(const char* message, bool fatal);
// Records the text as the last error, prints "ERROR!!! :: %s" (unless errors
// are suppressed) and sets the error flag. With abort, and unless errors are
// recorded for tests, the game starts aborting and later errors are dropped.
void ShowErrorMessage(const char* message, bool abort);

// The text of the last error (null before any), the error flag, the abort latch.
RefString* Error_LastText();
bool Error_Occurred();
void Error_SetOccurred(bool occurred);
bool Error_Aborting();
// Back to the start-up state (no last text, flag and latch clear).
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

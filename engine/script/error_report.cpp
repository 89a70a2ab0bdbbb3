// The error report of runtime errors, the error box, and the console the
// report is collected in.
#include "engine/script/error_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/graphics/device.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/stack_trace.h"

namespace {

// Turns a runtime error into text, shows it and decides whether the game starts aborting.
// RaiseError builds the report from the current event and the call chain and hands it to
// ShowErrorMessage, which uses FormatErrorBox for the dialog and then updates g_errors. That
// shared state includes the abort latch: once it is set, both entry points return at once until
// Error_Reset clears it.
constexpr int kHeaderCapacity = 32 * 1024;
constexpr int kRuleLength = 92;
// A chain longer than this is taken as damaged and not followed further.
constexpr int kMaxReportedFrames = 100000;

// The error module's state: the last error text, the error flag, the abort
// latch, the settings and the error form.
struct ErrorState {
    RValue lastErrorText;
    bool errorOccurred = false;
    bool aborting = false;
    bool dialogsOn = true;
    bool headless = false;
    int recordedAborts = 0;
    CErrorForm* form = nullptr;
    // CErrorForm does not free its own text, so that goes back to MemoryManager before the form is
    // deleted.
    ~ErrorState() {
        if (form) MemoryManager::Free(form->text);
        delete form;
    }
};
ErrorState g_errors;

constexpr int kBoxRuleLength = 43;
constexpr int kTabBlanks = 7;

void OutputRule(tagIConsole& console, char c) {
    char rule[kRuleLength + 2];
    std::memset(rule, c, kRuleLength);
    rule[kRuleLength] = '\n';
    rule[kRuleLength + 1] = '\0';
    console.Output("%s", rule);
}

}  // namespace

CErrorReportHooks ErrorReportHooks;

void Error_ShowWindow(const char* text) {
    if (ErrorReportHooks.showWindow) {
        ErrorReportHooks.showWindow(text ? text : "");
    } else {
        ErrorConsole.Output("%s\n", text ? text : "");
    }
}

void RaiseError(const char* message, bool fatal) {
    if (g_errors.aborting) return;
    if (!message) message = "";

    // Static, so its 32 KB stay off the stack. Each call overwrites it, but the text is copied
    // into the report before ShowErrorMessage runs hooks that could raise another error.
    static char header[kHeaderCapacity];
    const char* prefix = fatal ? "FATAL " : "";
    const CurrentEventInfo& ev = EventState.current;
    // For a timeline moment objectIndex is used as the timeline's index and the sub-type as the
    // time step. Action numbers count from 0, so 0 is shown as 1.
    if (ev.eventType == EVENT_TIMELINE_MOMENT) {
        std::snprintf(header, sizeof header,
                      "%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s",
                      prefix, EventState.actionNumber + 1, ev.eventSubtype,
                      ErrorReportHooks.timelineName ? ErrorReportHooks.timelineName(ev.objectIndex)
                                                    : "<undefined>",
                      message);
    } else {
        // A definition without a name has a null name.
        const char* object = Object_GetName(ev.objectIndex);
        std::snprintf(header, sizeof header,
                      "%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix,
                      EventState.actionNumber + 1, GetEventName(ev.eventType, ev.eventSubtype),
                      object ? object : "", message);
    }

    TErrStreamConsole stack;
    OutputRule(stack, '-');
    int frames = 0;
    StackTraceReader chain;
    for (const StackTraceFrame* f = chain.Next(); f && frames < kMaxReportedFrames; f = chain.Next(), ++frames) {
        if (f->line < 0) {
            stack.Output("called from - %s\n", f->name ? f->name : "");
        } else {
            stack.Output("called from - %s (line %d)\n", f->name ? f->name : "", f->line);
        }
    }

    TErrStreamConsole report;
    OutputRule(report, '#');
    report.Output("%s\n", header);
    OutputRule(report, '#');
    report.Output("%s", stack.Text());

    ShowErrorMessage(report.Text(), fatal);
}

void ShowErrorMessage(const char* message, bool abort) {
    if (g_errors.aborting) return;
    // Decided before the box is built, so an error promoted here gets a box without the offer to
    // abort.
    if (ErrorReportHooks.abortOnEveryError && ErrorReportHooks.abortOnEveryError()) abort = true;
    if (!g_errors.headless) {
        GR_D3D_Prepare_For_Dialog();
        if (g_errors.dialogsOn) {
            if (abort) {
                FormatErrorBox(message, false);
            } else {
                // FormatErrorBox returns true, so a non-fatal error becomes an aborting one once
                // its box was shown. With dialogs off or headless, abort keeps its value.
                abort = FormatErrorBox(message, true);
            }
        }
    }
    if (ErrorReportHooks.clearInput) ErrorReportHooks.clearInput();
    SetStringValue(&g_errors.lastErrorText, message);
    if (!RuntimeErrors.suppress) ErrorConsole.Output("ERROR!!! :: %s\n", message ? message : "");
    g_errors.errorOccurred = true;
    if (RuntimeError_GetPolicy() == RuntimeErrorPolicy::Record) {
        RuntimeError_RecordReport(message);
        // The latch stays clear on this path, so later errors are still recorded, and stopRunner
        // is not called.
        if (abort) ++g_errors.recordedAborts;
        return;
    }
    if (abort) {
        // Latched before the hook runs, so an error raised from within stopRunner is dropped.
        g_errors.aborting = true;
        if (ErrorReportHooks.stopRunner) ErrorReportHooks.stopRunner();
    }
}

namespace {

// Appends at most the room left (one byte stays for the terminator).
void AppendBounded(std::string& box, size_t limit, const char* text, size_t length) {
    // Also keeps the unsigned subtraction below from wrapping when the box is already past its
    // limit.
    if (box.size() >= limit) return;
    const size_t room = limit - box.size();
    box.append(text, length < room ? length : room);
}

}  // namespace

bool FormatErrorBox(const char* message, bool offerAbort) {
    if (!message) message = "";
    const size_t length = std::strlen(message);
    // Room for the text and its terminator.
    const size_t limit = 2 * length + 256 - 1;

    // The opening rule uses 47 bytes of the limit. For a message of 100 tabs the limit is 455, so
    // 408 of the 700 blanks fit.
    std::string box = "\r\n";
    box.append(kBoxRuleLength, '_');
    box += "\r\n";
    std::string line;
    for (const char* p = message; *p; ++p) {
        if (*p == '\r' || *p == '\n') {
            // At the last byte p[1] is the terminator, so the look-ahead stays inside the message.
            // Two neighbouring line-end bytes in any mix count as one break, so three newlines
            // give two.
            if (p[1] == '\r' || p[1] == '\n') ++p;
            line += "\r\n";
            AppendBounded(box, limit, line.data(), line.size());
            line.clear();
        } else if (*p == '\t') {
            line.append(kTabBlanks, ' ');
        } else {
            line += *p;
        }
    }
    AppendBounded(box, limit, line.data(), line.size());

    Error_CreateForm();
    CErrorForm* form = g_errors.form;
    // The form owns its text: the previous copy is freed here, and the new one stays readable
    // through Error_Form after the window closes.
    MemoryManager::Free(form->text);
    form->text = DuplicateString(box.c_str());
    form->offerAbort = offerAbort;
    Error_ShowWindow(form->text);
    return true;
}

void Error_CreateForm() {
    if (!g_errors.form) g_errors.form = new CErrorForm();
}

const CErrorForm* Error_Form() {
    return g_errors.form;
}

void Error_SetDialogsOn(bool on) {
    g_errors.dialogsOn = on;
}
bool Error_DialogsOn() {
    return g_errors.dialogsOn;
}
void Error_SetHeadless(bool on) {
    g_errors.headless = on;
}
int Error_RecordedAborts() {
    return g_errors.recordedAborts;
}

// The string still belongs to the stored value: no reference is added for the caller, and the next
// error shown replaces it.
RefString* Error_LastText() {
    return g_errors.lastErrorText.Kind() == VALUE_STRING ? g_errors.lastErrorText.pString : nullptr;
}
void Error_SetLastText(const RValue* text) {
    if (text && text->Kind() == VALUE_STRING) {
        g_errors.lastErrorText = *text;
    } else {
        g_errors.lastErrorText.ReleaseAndClear();
    }
}
bool Error_Occurred() {
    return g_errors.errorOccurred;
}
void Error_SetOccurred(bool occurred) {
    g_errors.errorOccurred = occurred;
}
bool Error_Aborting() {
    return g_errors.aborting;
}
// The error form and its text are left in place.
void Error_Reset() {
    g_errors.lastErrorText.ReleaseAndClear();
    g_errors.errorOccurred = false;
    g_errors.aborting = false;
    g_errors.dialogsOn = true;
    g_errors.headless = false;
    g_errors.recordedAborts = 0;
}

namespace {
constexpr int kStreamInitialCapacity = 102400;
constexpr int kStreamScratch = 16384;
}  // namespace

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kStreamInitialCapacity),
      m_text(static_cast<char*>(
          MemoryManager::Alloc(kStreamInitialCapacity, __FILE__, __LINE__, false))) {
    m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() {
    MemoryManager::Free(m_text);
}

void TErrStreamConsole::Output(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    OutputV(fmt, args);
    va_end(args);
}

void TErrStreamConsole::OutputV(const char* fmt, va_list args) {
    char scratch[kStreamScratch];
    int n = std::vsnprintf(scratch, sizeof scratch, fmt, args);
    if (n < 0) return;
    // vsnprintf returns the length the whole text would need, so 20000 becomes 16383, the bytes
    // scratch holds besides its terminator.
    if (n >= kStreamScratch) n = kStreamScratch - 1;
    // With 100000 bytes held, a capacity of 102400 and 5000 more to add, 105002 is too much and
    // the capacity becomes 204800.
    if (m_length + n + 2 >= m_capacity) {
        // Doubling: a report of a very deep stack (one line per frame) is
        // built in linear time.
        m_capacity = std::max(2 * m_capacity, m_length + n + 1024);
        m_text = static_cast<char*>(
            MemoryManager::Realloc(m_text, static_cast<size_t>(m_capacity), __FILE__, __LINE__));
    }
    // The terminator is copied but not counted in m_length, so the next append overwrites it.
    std::memcpy(m_text + m_length, scratch, static_cast<size_t>(n) + 1);
    m_length += n;
}

// The kept link record and the binding of the compiled game's name records.
#include "engine/script/compiled_link.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "engine/script/variable_names.h"

namespace {
// The kept link record, the code count it gave, the names of the built-ins
// its calls could not bind (each listed once), and how many references the
// first pass registered as user variable slots.
struct CompiledLinkState {
    // Borrowed, not owned: nothing here frees the record, and entries handed out by
    // CompiledGame_Entry point into its table.
    CompiledGameLink* current = nullptr;
    // Held apart from the record, so it survives a null link and can be set on its own through
    // Code_SetCount.
    int32_t codeCount = 0;
    std::vector<std::string> unbound;
    int32_t userSlots = 0;
};
CompiledLinkState g_link;
}  // namespace

CompiledGameLink* CompiledGame_CurrentLink() {
    return g_link.current;
}

// The link's first references are the user variables, reference i in slot i.
int32_t CompiledGame_UserVariableId(const char* name) {
    const CompiledGameLink* link = CompiledGame_CurrentLink();
    if (!link || !link->variableRefs || !name) return -1;
    // The search ends at instanceVariableCount or at a null reference, whichever comes first. A
    // match on the third reference gives VARIABLE_ID_USER_BASE + 2.
    for (int32_t i = 0; i < link->instanceVariableCount && link->variableRefs[i]; ++i)
        if (std::strcmp(link->variableRefs[i]->name, name) == 0) return VARIABLE_ID_USER_BASE + i;
    return -1;
}

void CompiledGame_SetCurrentLink(CompiledGameLink* link) {
    // Replaces the record alone; the code count and the stack trace's top address stay as they
    // were, unlike in CompiledGame_ReceiveLink.
    g_link.current = link;
}

const CompiledScriptEntry* CompiledGame_Entry(int32_t codeIndex) {
    if (!g_link.current || !g_link.current->compiledFunctions) return nullptr;
    if (codeIndex < 0 || codeIndex >= g_link.current->compiledFunctionCount) return nullptr;
    return &g_link.current->compiledFunctions[codeIndex];
}

int32_t CompiledGame_FunctionCount() {
    return g_link.current ? g_link.current->compiledFunctionCount : 0;
}

std::string CompiledGame_OutOfStepText(int32_t codeIndex) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "code index %d has no compiled function (the compiled game has %d); the data "
                  "file and the compiled game are out of step",
                  codeIndex, CompiledGame_FunctionCount());
    return text;
}

void CompiledGame_ReceiveLink(CompiledGameLink* link) {
    g_link.current = link;
    StackTrace_SetTopAddress(link ? link->stackTraceTop : nullptr);
    // A null link clears the record and the top address but keeps the last code count, which
    // AddCode uses for the table's first growth.
    if (link) g_link.codeCount = link->compiledFunctionCount;
}

int32_t Code_GetCount() {
    return g_link.codeCount;
}

void Code_SetCount(int32_t count) {
    g_link.codeCount = count;
}

void CompiledGame_BindFirstPass(CompiledGameLink* link, int32_t* globalCount,
                                int32_t* instanceCount) {
    if (!link) return;
    // Both counts are in-out: the link's number replaces the caller's only when it is above 0, and
    // for globals only while no global object exists yet.
    if (!g_pGlobal && link->globalVariableCount > 0) *globalCount = link->globalVariableCount;
    if (link->instanceVariableCount > 0) *instanceCount = link->instanceVariableCount;
    InitVariableNames(*globalCount, *instanceCount);

    CompiledVariableRef** refs = link->variableRefs;
    // Reset ahead of the early return, so a link without references does not leave an earlier
    // link's slot count for CheckVariables.
    g_link.userSlots = 0;
    if (!refs) return;
    // A null reference ends the loop early: with a count of 5 but 3 references, slots 0 to 2 are
    // registered and userSlots is 3.
    for (int32_t i = 0; i < *instanceCount && refs[i]; ++i) {
        AddVariableName(refs[i]->name, VARIABLE_SCOPE_INSTANCE, i);
        g_link.userSlots = i + 1;
    }
    // The global array is empty here, so name i lands in slot i.
    for (int32_t i = 0; i < *globalCount && refs[i]; ++i) Variable_AddGlobalName(refs[i]->name);
    // Only references whose id is still -1 are looked up among the built-in variables; other ids
    // are left alone. The second pass then overwrites the id of every reference.
    for (CompiledVariableRef** r = refs; *r; ++r) {
        if ((*r)->id == -1) (*r)->id = FindBuiltinVariable((*r)->name);
        (*r)->globalCell = nullptr;
    }
}

void CompiledGame_BindSecondPass(CompiledGameLink* link) {
    // Cleared even for a null link, so the list describes the latest binding only.
    g_link.unbound.clear();
    if (!link) return;
    if (link->variableRefs) {
        for (CompiledVariableRef** r = link->variableRefs; *r; ++r) {
            (*r)->id = BindVariableName((*r)->name);
            (*r)->globalCell = nullptr;
        }
    }
    if (!link->functionRefs) return;
    for (CompiledFunctionRef** r = link->functionRefs; *r; ++r) {
        // Preset to -1, so a lookup that leaves it untouched counts as unbound. A stored -1 fails
        // Builtin_IndexValid, and CallBuiltin then raises its error with the reference's name.
        int32_t index = -1;
        FindBuiltinFunction((*r)->name, &index);
        (*r)->index = index;
        if (index >= 0) continue;
        // The comparison and the copy into the list both need a real string, so a null name is
        // replaced by an empty one.
        const char* name = (*r)->name ? (*r)->name : "";
        bool listed = false;
        // Several references may carry the same name; it is listed and printed once, while each of
        // them still gets its own index above.
        for (const std::string& u : g_link.unbound) listed = listed || u == name;
        if (listed) continue;
        g_link.unbound.emplace_back(name);
        ReleaseConsole.Output("Compiled game calls built-in %s, which is not available\n", name);
    }
}

namespace {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    // Text beyond 511 characters is cut off, not overrun.
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

const char* Shown(const char* name) {
    return name ? name : "(empty)";
}

bool SameName(const char* a, const char* b) {
    // Two missing names agree, while a missing name and a present one differ; strcmp is reached
    // only with two real strings.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

// The first mismatch and how many there are.
class Mismatches {
public:
    void Add(std::string text) {
        // Only the first text is kept; later ones just raise the count.
        if (m_count++ == 0) m_first = std::move(text);
    }
    std::string Text() const {
        // No mismatch gives an empty text, one gives its text alone, and three give the first
        // followed by "(and 2 more mismatches)".
        if (m_count <= 1) return m_first;
        return m_first + Format(" (and %d more mismatches)", m_count - 1);
    }

private:
    int32_t m_count = 0;
    std::string m_first;
};

void CheckCodeEntries(const CompiledGameLink* link, int32_t codeCount,
                      const char* (*codeName)(int32_t), Mismatches* out) {
    // Without a function table the game counts as having no entries, whatever count the link
    // gives, so the null table is not indexed.
    const int32_t compiled = link->compiledFunctions ? link->compiledFunctionCount : 0;
    // The longer side sets the range, so surplus entries on either side are reported. With 5 in
    // the file and 3 in the game, entries 0 to 2 are compared by name and 3 and 4 are reported as
    // missing in the game.
    const int32_t n = std::max(codeCount, compiled);
    for (int32_t i = 0; i < n; ++i) {
        const char* inFile = i < codeCount ? codeName(i) : nullptr;
        const char* inGame = i < compiled ? link->compiledFunctions[i].name : nullptr;
        if (i >= compiled) {
            out->Add(Format("Code entry %d is %s in the data file but missing in the compiled game",
                            i, Shown(inFile)));
        } else if (i >= codeCount) {
            out->Add(Format("Code entry %d is missing in the data file but %s in the compiled game",
                            i, Shown(inGame)));
        } else if (!SameName(inFile, inGame)) {
            out->Add(Format("Code entry %d is %s in the data file but %s in the compiled game", i,
                            Shown(inFile), Shown(inGame)));
        }
    }
}

// The first references are the user variables, reference i in slot i; every
// later one names a built-in variable or repeats a user variable. A name the
// runner gives another id means the two sides disagree.
void CheckVariables(const CompiledGameLink* link, Mismatches* out) {
    if (!link->variableRefs) return;
    // The slot count comes from the first binding pass and the ids from the second, so both must
    // have run on this link before the check.
    const int32_t slots = g_link.userSlots;
    int32_t i = 0;
    for (CompiledVariableRef** r = link->variableRefs; *r; ++r, ++i) {
        const char* name = Shown((*r)->name);
        const int32_t id = (*r)->id;
        // Ids from 0 up to VARIABLE_ID_USER_BASE are built-in; user slot i has the id
        // VARIABLE_ID_USER_BASE + i. Reference 2 bound to base + 4 is therefore reported as user
        // variable 2 in the game but 4 in the runner.
        const bool builtin = id >= 0 && id < VARIABLE_ID_USER_BASE;
        if (i < slots) {
            if (builtin)
                out->Add(
                    Format("Variable %s is user variable %d in the compiled game but "
                           "built-in variable %d in the runner",
                           name, i, id));
            else if (id != VARIABLE_ID_USER_BASE + i)
                out->Add(
                    Format("Variable %s is user variable %d in the compiled game but user "
                           "variable %d in the runner",
                           name, i, id - VARIABLE_ID_USER_BASE));
        } else if (!builtin &&
                   (id < VARIABLE_ID_USER_BASE || id >= VARIABLE_ID_USER_BASE + slots)) {
            // Reached by an id below 0 or past the registered slots; with 3 slots, base to base +
            // 2 are accepted as repeats of a user variable.
            out->Add(
                Format("Variable %s is neither a built-in variable of the runner nor one of "
                       "the compiled game's %d user variables",
                       name, slots));
        }
    }
}

}  // namespace

// Returns an empty text when the sides agree or link is null. A null codeName skips the code
// entries and a false slotsAligned skips the variables; both checks share one tally, so a code
// entry mismatch is shown ahead of a variable one.
std::string CompiledGame_CheckBinding(const CompiledGameLink* link, int32_t codeCount,
                                      const char* (*codeName)(int32_t), bool slotsAligned) {
    if (!link) return "";
    Mismatches mismatches;
    if (codeName) CheckCodeEntries(link, codeCount, codeName, &mismatches);
    if (slotsAligned) CheckVariables(link, &mismatches);
    return mismatches.Text();
}

int32_t CompiledGame_UnboundBuiltinCount() {
    return static_cast<int32_t>(g_link.unbound.size());
}

const char* CompiledGame_UnboundBuiltin(int32_t i) {
    // The pointer belongs to the kept list and is valid until the next second pass clears it.
    return (i >= 0 && i < CompiledGame_UnboundBuiltinCount())
               ? g_link.unbound[static_cast<size_t>(i)].c_str()
               : nullptr;
}

// RegExp objects over PCRE (8-bit interface, JavaScript-compatible syntax):
// the constructor, exec, test and toString, and the matching steps that the
// String members match, search, replace and split use.
//
// A RegExp is a plain object of class "RegExp" whose two regular-expression
// handles hold the compiled pattern and its study data (released with the
// object), with "source", "global", "ignoreCase", "multiline" (attributes 0)
// and "lastIndex" (writable only). No UTF-8 option is given to PCRE: the
// pattern and subject are bytes, "." matches one byte, and every index,
// "lastIndex" and position is a byte offset into the UTF-8 text.
//
// The offset vector of every match is sized from the pattern's capture
// count, so a pattern with any number of groups reports all of them. A
// match that would recurse deeper than the stack holds fails as an error.
#pragma once

#include <pcre.h>

#include <cstdint>
#include <vector>

#include "engine/runtime/rvalue.h"

class CInstance;
class JSTextBuilder;
class ZKObjectBase;

// Makes RegExp.prototype and the constructor, and binds "RegExp".
void JS_InitRegExp();

void JS_RegExpConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExpExec(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExpTest(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_RegExpToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A flag property ("global" ...) read with JS_Get as a bool (absent: false);
// false when the read threw.
bool JS_RegExpFlag(ZKObjectBase* regexp, const char* name, bool* out);

// Which text a failed PCRE exec prints for codes without a name of their
// own: the match members print "unkown error", search "unknown error".
enum class JSExecErrorText { Unkown, Unknown };

// The matching work of one whole global operation (every exec of a global
// replace, match or split). PCRE's match limit bounds one exec; an operation
// runs one per match, so backtracking that each exec keeps under the limit
// still multiplies with the subject's length. While a scope is open every
// exec draws on its budget (a fixed part plus a share per subject byte);
// an exec that would need more than is left finds no match and marks the
// scope exhausted, and the operation then ends in a RangeError. Scopes nest
// per thread (the innermost one counts).
class JSRegExpWork {
public:
    explicit JSRegExpWork(int32_t subjectLength);
    ~JSRegExpWork();
    JSRegExpWork(const JSRegExpWork&) = delete;
    JSRegExpWork& operator=(const JSRegExpWork&) = delete;

    // True when an exec ran out of budget; throws the RangeError then.
    bool ThrowIfExhausted() const;

    static JSRegExpWork* Current();
    uint64_t m_remaining;
    bool m_exhausted = false;

private:
    JSRegExpWork* m_outer;
};

// One pattern's matching state: its handles and an offset vector sized
// from its capture count.
class JSRegExpMatcher {
public:
    explicit JSRegExpMatcher(ZKObjectBase* regexp);
    JSRegExpMatcher(const JSRegExpMatcher&) = delete;
    JSRegExpMatcher& operator=(const JSRegExpMatcher&) = delete;

    // PCRE exec from start: the pair count (the whole match and every group
    // up to the highest that took part) on a match, -1 for none; an error
    // prints its message and gives -1 too.
    int32_t Exec(const char* subject, int32_t length, int32_t start, JSExecErrorText text = JSExecErrorText::Unkown);
    // Offsets of pair i of the last match (-1 for a group that did not take part).
    int32_t Start(int32_t pair) const { return m_offsets[2 * pair]; }
    int32_t End(int32_t pair) const { return m_offsets[2 * pair + 1]; }
    int32_t CaptureCount() const { return m_captures; }

private:
    // Exec within the open work scope: limits that grow eightfold until the
    // exec ends or the budget does, every try charged its whole limit.
    int ExecCounted(JSRegExpWork* work, const char* subject, int32_t length, int32_t start);

    void* m_code;
    void* m_study;
    pcre_extra m_extra{};  // the study data with this thread's recursion limit
    int32_t m_captures = 0;
    // The offset vector: inline for up to 32 groups, else on the heap.
    int* m_offsets;
    int m_vectorSize;
    int m_inline[99];
    std::vector<int> m_heap;
};

// Matches kept for a replacement: pair offsets of each match in order.
struct JSMatchList {
    std::vector<int32_t> offsets;  // start and end of every pair
    std::vector<int32_t> first;    // per match: its first pair's index
    std::vector<int32_t> pairs;    // per match: its pair count
    size_t Count() const { return first.size(); }
    void Add(const JSRegExpMatcher& m, int32_t pairCount);
};

// Builds S with every listed match replaced: in function mode by the text
// form of the function's result (called with the pair texts, the match's
// start and S, this the global object), else by the template's text with
// "$$", "$&", "$`", "$'" and, when dollarDigits is set, "$n" and "$nn".
// JS_UNWINDING when a called function threw, JS_OK otherwise.
int32_t JS_BuildReplacement(JSTextBuilder* out, bool functionMode, const RValue* replaceValue, const RValue& subject,
                            const JSMatchList& matches, bool dollarDigits);
// The runtime error a replace raises for a replacement value of a kind the
// runtime does not know (before it goes on in text mode).
void JS_CheckReplaceValueKind(const RValue* replaceValue);

// The regular-expression forms of the String members (subject S).
void JS_RegExpReplace(RValue* result, ZKObjectBase* regexp, const RValue& subject, const RValue* replaceValue);
// Appends the pieces to the Array's element store (lim is above 0).
void JS_RegExpSplit(ZKObjectBase* store, ZKObjectBase* regexp, const RValue& subject, uint32_t limit);

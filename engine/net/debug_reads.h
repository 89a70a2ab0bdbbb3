// The remote debugger's answers that read or change the game's state, each
// taking a request's data from its reader and writing its reply data
// (engine/net/debug_requests.cpp frames and dispatches them).
//
// A value is written as its kind word (the low 24 bits of the script value's
// kind) and then:
//   real, bool  f64            int32  s32            int64  u64
//   string      string         array  u64 array handle (0: none), s32 rows
//   object      u64 object handle (0: none)          any other kind: nothing
// Handles are never memory addresses:
//   object  an instance's id, or 1 << 32 | the object's place in the object
//           slot table
//   array   the variable holding it: its owner (an instance id, or -5 for the
//           global object) in the high word, the variable id in the low
//           word; an array held anywhere else has no handle
// Every reply that lists elements sends at most kDebugMaxElements of them
// and says how many it sent, so no request makes a reply of unbounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/net/debug_protocol.h"
#include "engine/runtime/runtime_error.h"

class CInstance;
class ZKObjectBase;
struct RValue;

constexpr uint32_t kDebugMaxElements = 1000;
constexpr int32_t kDebugArrayRows = 10;
constexpr int32_t kDebugGlobalOwner = -5;

// While one lives, runtime errors raised by game code the debugger runs or
// by a value it writes are not reported (nor end the game): they only mark
// the debugger's answer as failed.
class CDebugQuietErrors {
public:
    CDebugQuietErrors() : m_suppress(RuntimeErrors.suppress), m_flag(RuntimeErrors.flag) {
        RuntimeErrors.suppress = true;
        RuntimeErrors.flag = false;
    }
    ~CDebugQuietErrors() {
        RuntimeErrors.suppress = m_suppress;
        RuntimeErrors.flag = m_flag;
    }
    CDebugQuietErrors(const CDebugQuietErrors&) = delete;
    CDebugQuietErrors& operator=(const CDebugQuietErrors&) = delete;
    bool Raised() const { return RuntimeErrors.flag; }

private:
    bool m_suppress;
    bool m_flag;
};

// A count from a request, refused (the reader failed) when the entries it
// announces, each at least entryBytes long, cannot fit in the bytes left.
bool Debug_ReadCount(CDebugReader& r, size_t entryBytes, uint32_t* count);

void Debug_WriteValue(CDebugWriter& w, const RValue& value, uint64_t arrayHandle = 0);
// An object's variables: a count, then per variable its name, its id and
// its value. An instance sends its place fields first, then its own
// variables; the global object and plain objects their variables.
void Debug_WriteVariables(CDebugWriter& w, ZKObjectBase* object);
// The object an object handle names, or null.
ZKObjectBase* Debug_ObjectOfHandle(uint64_t handle);

// 12: per entry u64 array handle and s32 first row. Reply per entry: the
// handle, s32 row count (-1: the handle names no array), then s32 the first
// row sent, u32 rows sent (at most 10) and per row s32 length, u32 elements
// sent and those elements.
void Debug_ReadArrays(CDebugReader& r, CDebugWriter& w);
// 13: per entry s32 kind (0 map, 1 list, 2 stack, 3 queue, 4 grid,
// 5 priority queue), s32 index, s32 start. Reply per entry: kind, index,
// s32 size (-1: no such structure), for a grid s32 width and s32 height,
// then u32 elements sent and, from the start (stack: bottom first; queue:
// head first; grid: row by row), each element: a value, for a map its key
// and value, for a priority queue its value and priority.
void Debug_ReadStructures(CDebugReader& r, CDebugWriter& w);
// 17: u32 kind, s32 a, s32 b, s32 c, u32 value kind (0 a f64 follows, else
// a string). Kinds: 0 a variable of instance a, 1 a global variable, both
// with b the variable id and c the array index (row * 32000 + column,
// negative: the whole variable); 2 element b of ds list a; 3 cell (b, c) of
// ds grid a; 4 the value of the b-th key (in the order the structure read
// lists them) of ds map a; 5 byte b of buffer a (a number 0 .. 255).
// Reply: u32 1 done, 0 not (no such target, a read-only variable, a value
// the target does not take, or an error the write raised).
void Debug_SetValue(CDebugReader& r, CDebugWriter& w);
// 18: per entry s32 id and u32 surface flag. Reply per entry: the id, then
// s32 width, s32 height, u32 byte count and the pixels as 0xAARRGGBB words
// rows top first, or s32 -1 alone when there is no such picture, it cannot
// be read, or it would outgrow the reply bound.
void Debug_ReadTextures(CDebugReader& r, CDebugWriter& w);
// The work one request may do, counted in the bytecode machine's steps so
// that it is the same on every machine: each watch it runs costs its steps
// and, for its preparation, kDebugWatchCost (what preparing and running a
// watch that ends at once costs) and one per word and reference of its
// code. A step takes about 3 ns in a release build, so the whole is a few
// milliseconds, part of one frame, however many watches the request carries
// (one of 52,000 watches that never end held a frame for minutes).
constexpr int64_t kDebugWatchSteps = 1000000;
constexpr int64_t kDebugRequestWork = 2000000;
constexpr int64_t kDebugWatchCost = 200;
struct CDebugWork {
    int64_t left = kDebugRequestWork;
};

// 10: per watch s32 self (an instance id, -1 none), u32 code byte count and
// the bytecode, u32 variable references and per reference u32 byte offset of
// the reference word and s32 variable id, u32 function references and per
// reference u32 byte offset of the call's operand word and s32 function
// index. Reply per watch: u32 1 and its value, or u32 0 and the string
// "Unable to evaluate" (no such instance, code the machine refuses, a
// reference off the code, an error, or more steps than a watch may run), or
// u32 0 and "Not evaluated" once the request's work is spent (the watch
// that spends it included): a later request evaluates it afresh.
void Debug_EvaluateWatches(CDebugReader& r, CDebugWriter& w, CDebugWork& work);
// A breakpoint's condition: empty (always), or one watch's code without its
// self word (u32 code byte count, the bytecode, the variable and the
// function references, nothing after them).
bool Debug_ConditionIsWellFormed(const std::string& condition);
// Whether the condition holds when run as a watch for self: its value is
// true, or it cannot be evaluated (the tool then sees the stop rather than
// a breakpoint that silently never stops).
bool Debug_ConditionHolds(const std::string& condition, CInstance* self);
// The profiler's data at the end of the frame state: u32 node count (0 while
// the profiler is off), per node u32 key (category in the top 4 bits, id in
// the low 28), s32 first child, s32 next sibling, s64 calls, s64
// microseconds in all, s32 calls this frame; then s64 the last frame's and
// s64 the last step's microseconds.
void Debug_WriteProfilerData(CDebugWriter& w);
// 2: the game-structure sections, after the reply header.
void Debug_WriteGameStructure(CDebugWriter& w);

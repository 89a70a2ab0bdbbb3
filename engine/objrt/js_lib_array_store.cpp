// Array.prototype's store members: they read and write the element store of
// an Array in place. A this without a store acts as an empty Array.
//
// Script code runs inside several of them (comparison and callback
// functions) and may grow, shrink or rewrite the very store being walked,
// so records are always re-fetched by index after a call, never kept.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_compare.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_array.h"
#include "engine/objrt/js_lib_array_parts.h"
#include "engine/objrt/js_object.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/builtin_args.h"

// Implements the members that search, iterate, sort or prepend to an Array's elements. Each one
// resolves this through JS_ArrayStoreOf and reads the length once at the start, so elements added
// past it later are not visited. IndexWalk picks the indices for the callback members, with
// JS_StorePresentIndices behind it for stores that have a map; Iterate and Reduce hold the loops
// that five of them share, while map and filter run their own. Sorter carries the state of one
// sort. A callback that unwinds ends the member at once and leaves the exception to propagate.
bool JS_ArrayRequireCallable(int argc, RValue* args, const char* message) {
    if (argc > 0 && JS_IsCallable(&args[0])) return true;
    if (argc > 0) {
        const uint32_t k = args[0].Kind();
        if (k != VALUE_OBJECT && k != VALUE_UNSET && !JS_IsPrimitiveKind(k)) {
            RuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(k));
        }
    }
    JS_ThrowTypeError(message);
    return false;
}

ZKObjectBase* JS_ArrayStoreOf(CInstance* self) {
    auto* o = reinterpret_cast<ZKObjectBase*>(self);
    // A null this and an object without a class name are ruled out before strcmp reads the name.
    if (!o || !o->m_ClassName || std::strcmp(o->m_ClassName, "Array") != 0) return nullptr;
    return JS_ElementStore(o);
}

std::vector<uint32_t> JS_StorePresentIndices(ZKObjectBase* store, uint32_t limit) {
    std::vector<uint32_t> out;
    // Slots exist only up to the capacity: with limit 1000 and capacity 8, eight slots are read
    // here and the other indices are looked for in the map.
    const uint32_t dense = std::min(limit, JS_StoreCapacity(store));
    for (uint32_t i = 0; i < dense; ++i) {
        if (store->m_Slots[i].Kind() != VALUE_UNSET) out.push_back(i);
    }
    if (!store->m_VarMap) return out;
    const size_t denseCount = out.size();
    const CVariableMap::Entry* entries = store->m_VarMap->Entries();
    for (int32_t i = 0; i < store->m_VarMap->Capacity(); ++i) {
        if (entries[i].hash == 0) continue;
        const uint32_t key = JS_StoreKeyIndex(entries[i].key);
        // Indices below dense were already judged by their slots, so taking them from the map as
        // well could list one twice.
        if (key < dense || key >= limit || entries[i].value->Kind() == VALUE_UNSET) continue;
        out.push_back(key);
    }
    // Map entries come in table order, so the tail needs sorting. The front is already ascending
    // and lies wholly below dense, while the tail lies at or above it, which makes the joined list
    // ascending.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(denseCount), out.end());
    return out;
}

namespace {

void SetReal(RValue& result, double d) {
    result.ReleaseAndClear();
    result = RValue::Real(d);
}

void SetBool(RValue& result, bool b) {
    result.ReleaseAndClear();
    result = RValue::Bool(b);
}

// The element at index as a proper copy; unset when absent.
RValue ElementAt(ZKObjectBase* store, uint32_t index) {
    const RValue* cell = JS_StoreCell(store, index);
    return cell ? *cell : RValue::Unset();
}

// The indices an iteration visits, in order: every index below the length
// when the store is all dense (so an element a callback writes into a hole
// ahead is seen), else the indices holding records at the start.
class IndexWalk {
public:
    // The mode is settled once: a store that gains a map during a callback is still walked the way
    // it began. A sparse walk takes its index list now, so records that a callback adds at
    // unlisted indices are not visited.
    IndexWalk(ZKObjectBase* store, uint32_t len, bool descending)
        : descending_(descending), len_(len), dense_(!store->m_VarMap) {
        if (!dense_) present_ = JS_StorePresentIndices(store, len);
        remaining_ = dense_ ? len : present_.size();
    }
    bool Next(uint32_t* index) {
        if (remaining_ == 0) return false;
        --remaining_;
        // remaining_ has already been lowered, so it is itself the descending position, while
        // ascending counts from the other end. With 3 indices the first call has remaining_ 2,
        // giving step 2 descending and 3 - 2 - 1 = 0 ascending.
        const size_t step = descending_ ? remaining_ : (dense_ ? len_ : present_.size()) - remaining_ - 1;
        *index = dense_ ? static_cast<uint32_t>(step) : present_[step];
        return true;
    }

private:
    bool descending_;
    uint32_t len_;
    bool dense_;
    std::vector<uint32_t> present_;
    size_t remaining_ = 0;
};

// ---- sorting -------------------------------------------------------------

enum class SortStop { None, Thrown, Unconvertible, StoreChanged };

// State of one sort in progress. stop begins as None and takes the reason when a comparison ends
// the sort early; JS_ArraySort reads it afterwards to choose between returning and throwing.
struct Sorter {
    ZKObjectBase* store;
    uint32_t count;  // records sorted: 0 .. count - 1, all in the dense part
    CScriptRef* comparefn;
    SortStop stop = SortStop::None;

    RValue* Cell(uint32_t i) const { return &store->m_Slots[i]; }

    void Swap(uint32_t a, uint32_t b) const {
        if (a == b) return;
        // Whole records change places; their references go with them.
        std::swap(Cell(a)->v64, Cell(b)->v64);
        std::swap(Cell(a)->flags, Cell(b)->flags);
        std::swap(Cell(a)->kind, Cell(b)->kind);
    }

    // Undefined sorts after every value, and a hole after undefined.
    static int Rank(const RValue& v) {
        return v.Kind() == VALUE_UNSET ? 2 : v.Kind() == VALUE_UNDEFINED ? 1 : 0;
    }

    int DefaultCompare(const RValue& a, const RValue& b) {
        const int ra = Rank(a);
        const int rb = Rank(b);
        // The 1 for two undefined values serves as well as 0, because the callers only ask whether
        // an answer is negative.
        if (ra != 0 || rb != 0) return ra > rb ? 1 : ra < rb ? -1 : (ra == 1 ? 1 : 0);
        RValue ta;
        RValue tb;
        int32_t status = JS_ToString(&ta, &a);
        if (status == JS_OK) status = JS_ToString(&tb, &b);
        if (status != JS_OK) {
            // The two failures are kept apart because an unwinding exception needs nothing more,
            // while a failed conversion still needs the TypeError that JS_ArraySort throws. The 0
            // returned here is no verdict on the records.
            stop = status == JS_UNWINDING ? SortStop::Thrown : SortStop::Unconvertible;
            return 0;
        }
        const char* sa = ta.Kind() == VALUE_STRING && ta.pString ? ta.pString->Text() : "";
        const char* sb = tb.Kind() == VALUE_STRING && tb.pString ? tb.pString->Text() : "";
        // Values are ordered by their text, so 10 comes before 9 because the character 1 is less
        // than 9.
        const int c = std::strcmp(sa, sb);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }

    int FunctionCompare(const RValue& a, const RValue& b) {
        RValue pair[2] = {a, b};
        RValue r;
        if (JS_CallFunction(nullptr, &r, comparefn, 2, pair) == JS_UNWINDING) {
            stop = SortStop::Thrown;
            return 0;
        }
        double d = 0;
        switch (r.Kind()) {
            case VALUE_REAL:
            case VALUE_BOOL: d = r.val; break;
            case VALUE_INT32: d = r.v32; break;
            case VALUE_INT64: d = static_cast<double>(r.v64); break;
            default: d = 0; break;  // not a number: the records count as equal
        }
        return d <= -1 ? -1 : d >= 1 ? 1 : 0;
    }

    // compare(record i, record j); the records are copied before any script
    // code runs, and the sort stops when that code shrank the store.
    int Compare(uint32_t i, uint32_t j) {
        const RValue a = *Cell(i);
        const RValue b = *Cell(j);
        const int c = comparefn ? FunctionCompare(a, b) : DefaultCompare(a, b);
        // Comparison code can shorten the array, and indices up to count - 1 would then lie beyond
        // the slots. An earlier stop reason is kept, so a throw is not masked by the change of
        // size.
        if (stop == SortStop::None && JS_StoreCapacity(store) < count) stop = SortStop::StoreChanged;
        return c;
    }

    // Heapsort of lo .. hi: the fallback when quicksort's partitions keep
    // coming out lopsided.
    void SiftDown(uint32_t lo, uint32_t root, uint32_t n) {
        while (stop == SortStop::None) {
            // Positions are relative to lo. In a heap of n = 5, root 1 has children 3 and 4, while
            // root 2 would need child 5, which ends the descent.
            uint32_t child = 2 * root + 1;
            if (child >= n) return;
            if (child + 1 < n && Compare(lo + child, lo + child + 1) < 0) ++child;
            if (stop != SortStop::None || Compare(lo + root, lo + child) >= 0) return;
            Swap(lo + root, lo + child);
            root = child;
        }
    }
    void HeapSort(uint32_t lo, uint32_t hi) {
        const uint32_t n = hi - lo + 1;
        // Building starts at the last record that has a child and works back to the root: n = 5
        // gives i = 1, then 0. The second loop moves the largest record behind the shrinking heap
        // and repairs what is left.
        for (uint32_t i = n / 2; i-- > 0 && stop == SortStop::None;) SiftDown(lo, i, n);
        for (uint32_t end = n - 1; end > 0 && stop == SortStop::None; --end) {
            Swap(lo, lo + end);
            SiftDown(lo, 0, end);
        }
    }

    // Quicksort with the middle record as pivot. The smaller side recurses
    // and the larger one loops, so the stack stays logarithmic; after depth
    // levels of partitions (twice the bits of the count) the rest goes to
    // heapsort, so a comparison that answers adversarially (or inconsistently)
    // cannot make the sort quadratic.
    void Sort(uint32_t lo, uint32_t hi, int depth) {
        while (lo < hi && stop == SortStop::None) {
            if (depth-- <= 0) {
                HeapSort(lo, hi);
                return;
            }
            // The pivot waits at lo while lo + 1 .. last collects the smaller records. For 3, 1, 2
            // the middle 1 moves to the front, nothing is smaller, last stays 0, and the loop goes
            // on with indices 1 .. 2. Adding half the distance to lo keeps the midpoint from
            // overflowing.
            Swap(lo, lo + (hi - lo) / 2);
            uint32_t last = lo;
            for (uint32_t i = lo + 1; i <= hi; ++i) {
                const int c = Compare(i, lo);
                if (stop != SortStop::None) return;
                if (c < 0) Swap(++last, i);
            }
            Swap(lo, last);
            if (last - lo < hi - last) {
                // Without the guard, last - 1 would wrap to 4294967295 when the pivot ends up at
                // index 0.
                if (last > lo) Sort(lo, last - 1, depth);
                lo = last + 1;
            } else {
                if (last < hi) Sort(last + 1, hi, depth);
                if (last == 0) return;
                hi = last - 1;
            }
        }
    }

    void Run() {
        // Returning here also keeps count - 1 from wrapping on an empty array.
        if (count < 2) return;
        int bits = 0;
        // The depth allowance follows the size: 1000 records need 10 bits, which allows 20 levels
        // of partitions before heapsort takes over.
        for (uint32_t n = count; n > 0; n >>= 1) ++bits;
        Sort(0, count - 1, 2 * bits);
    }
};

// ---- iteration -----------------------------------------------------------

// The callback's this: argument 1 when it is an object, else null.
ZKObjectBase* CallbackThis(int argc, RValue* args) {
    return argc > 1 && args[1].Kind() == VALUE_OBJECT ? args[1].pObj : nullptr;
}

// Calls fn(element, index, array); false when an exception propagates.
bool CallOn(ZKObjectBase* thisObject, const RValue& fn, const RValue& element, uint32_t index,
            ZKObjectBase* array, RValue* out) {
    RValue args[3] = {element, RValue::Real(index), RValue()};
    JS_SetObjectValue(&args[2], array);
    return JS_CallValue(thisObject, out, &fn, 3, args) != JS_UNWINDING;
}

enum class Visit { Every, Some, ForEach };

void Iterate(RValue& result, CInstance* self, int argc, RValue* args, Visit visit, const char* message) {
    // The answer for an early end is stored before anything can return: false for when every meets
    // a falsy result, true for when some meets a truthy one. It also stands when the callback
    // throws or is not callable; only finish replaces it.
    if (visit == Visit::Every) SetBool(result, false);
    if (visit == Visit::Some) SetBool(result, true);
    if (visit == Visit::ForEach) result.ReleaseAndClear();
    if (!JS_ArrayRequireCallable(argc, args, message)) return;
    // Every element seen without an early end.
    const auto finish = [&] {
        if (visit == Visit::Every) SetBool(result, true);
        if (visit == Visit::Some) SetBool(result, false);
    };
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    auto* array = reinterpret_cast<ZKObjectBase*>(self);
    ZKObjectBase* thisObject = CallbackThis(argc, args);
    // A this without a store ends like a walk that found nothing: every is true and some is false.
    if (!store) return finish();
    IndexWalk walk(store, JS_StoreLength(store), false);
    uint32_t i = 0;
    while (walk.Next(&i)) {
        // Fetched at the moment of the visit, so the callback receives what earlier calls have
        // written, and an element deleted since the walk began comes back unset and is skipped.
        const RValue element = ElementAt(store, i);
        if (element.Kind() == VALUE_UNSET) continue;
        RValue r;
        if (!CallOn(thisObject, args[0], element, i, array, &r)) return;
        if (visit == Visit::Every && !JS_ToBoolean(&r)) return;
        if (visit == Visit::Some && JS_ToBoolean(&r)) return;
    }
    finish();
}

// Folds the elements into acc and mirrors it into result after each step, so a throwing callback
// leaves the last completed value there. Summing 1, 2, 3 without an initial value starts at 1,
// skips index 0 and reaches 3, then 6; from the right it starts at 3 and reaches 5, then 6.
void Reduce(RValue& result, CInstance* self, int argc, RValue* args, bool fromRight, const char* message) {
    if (!JS_ArrayRequireCallable(argc, args, message)) return;
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    auto* array = reinterpret_cast<ZKObjectBase*>(self);
    const uint32_t len = store ? JS_StoreLength(store) : 0;
    RValue acc = RValue::Unset();
    if (argc > 1) {
        acc = args[1];
    } else if (len > 0) {
        acc = ElementAt(store, fromRight ? len - 1 : 0);
    }
    result = acc;
    if (len == 0) return;
    // Without an initial value the first element is the accumulator and is
    // not visited again.
    const uint32_t skipped = fromRight ? len - 1 : 0;
    IndexWalk walk(store, len, fromRight);
    uint32_t i = 0;
    while (walk.Next(&i)) {
        // The argument count decides, not the value, so an initial value passed explicitly as
        // undefined still counts and the first element is visited.
        if (argc < 2 && i == skipped) continue;
        const RValue element = ElementAt(store, i);
        if (element.Kind() == VALUE_UNSET) continue;
        RValue callArgs[4] = {acc, element, RValue::Real(i), RValue()};
        JS_SetObjectValue(&callArgs[3], array);
        RValue r;
        // The callback runs with a null this, since argument 1, which the iterating members use
        // for that, is the initial value here.
        if (JS_CallValue(nullptr, &r, &args[0], 4, callArgs) == JS_UNWINDING) return;
        acc = r;
        result = acc;
    }
}

}  // namespace

void JS_ArrayUnshift(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    const uint32_t len = store ? JS_StoreLength(store) : 0;
    // The result is the new length, summed as a double so that it cannot wrap at 32 bits. Without
    // arguments it is simply the current length.
    SetReal(result, static_cast<double>(len) + argc);
    if (!store || argc < 1) return;
    const auto count = static_cast<uint32_t>(argc);
    // The length has to fit 32 bits, so the sum is formed in 64. Testing before the first move
    // leaves the elements as they were when the call is refused.
    if (static_cast<uint64_t>(len) + count > 0xFFFFFFFFull) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    // Records move up from the highest, each into room no record still
    // needs; only records that exist are moved.
    const std::vector<uint32_t> present = JS_StorePresentIndices(store, len);
    // Prepending x to a, b moves b from 1 to 2, then a from 0 to 1, and only then writes x at 0.
    // Going upward, a would overwrite b before b had moved.
    for (size_t n = present.size(); n-- > 0;) {
        const uint32_t i = present[n];
        RValue* from = JS_StoreCell(store, i);
        // The value and its attributes are taken before the write, because from may no longer be
        // valid after it.
        const RValue moved = *from;
        const uint32_t attributes = from->flags;
        if (!JS_StoreWrite(store, i + count, &moved, attributes)) return;
        from = JS_StoreCell(store, i);  // the write may have moved the records
        // The old place becomes a hole at once. With a hole at 0 and b at 1, one new element puts
        // b at 2, and index 1 has to end as a hole rather than as a second b.
        from->ReleaseAndClear();
        from->kind = VALUE_UNSET;
    }
    for (uint32_t k = 0; k < count; ++k) {
        if (!JS_StoreWrite(store, k, &args[k], 6u)) return;
    }
    // The length is set explicitly because holes at the end have no record whose move could raise
    // it.
    JS_StoreSetRawLength(store, len + count);
}

void JS_ArraySort(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // The test applies only when an argument is given; without one, comparefn stays null and
    // DefaultCompare decides the order.
    if (argc > 0 &&
        !JS_ArrayRequireCallable(argc, args, "Could not call comparison function from Array.prototype.sort")) {
        return;
    }
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    if (store) {
        // The count is limited to the slots that exist, because Cell indexes m_Slots without a
        // bounds test.
        Sorter sorter{store, std::min(JS_StoreLength(store), JS_StoreCapacity(store)),
                      argc > 0 ? reinterpret_cast<CScriptRef*>(args[0].pObj) : nullptr};
        sorter.Run();
        // An exception is already propagating here, so result is left alone. StoreChanged falls
        // through instead, and the array is returned in the order reached so far.
        if (sorter.stop == SortStop::Thrown) return;
        if (sorter.stop == SortStop::Unconvertible) {
            JS_ThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
            return;
        }
    }
    if (self) JS_SetObjectValue(&result, reinterpret_cast<ZKObjectBase*>(self));
}

void JS_ArrayIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    const uint32_t len = store ? JS_StoreLength(store) : 0;
    if (len == 0) return;
    const RValue search = argc > 0 ? args[0] : RValue();
    const auto start = static_cast<uint32_t>(argc > 1 ? GetArgInt32(args, 1) : 0);
    if (start >= len) return;
    // Only indices with records are examined, so a search for undefined can find a stored
    // undefined but never a hole.
    for (uint32_t i : JS_StorePresentIndices(store, len)) {
        if (i < start) continue;
        const RValue element = ElementAt(store, i);
        if (JS_StrictEquals(&element, &search)) {
            SetReal(result, i);
            return;
        }
    }
}

void JS_ArrayLastIndexOf(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetReal(result, -1);
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    const uint32_t len = store ? JS_StoreLength(store) : 0;
    if (len == 0) return;
    const RValue search = argc > 0 ? args[0] : RValue();
    // 64 bits hold both a last index above 2147483647 and the signed argument, so the minimum is
    // taken without wrapping.
    int64_t start = len - 1;
    if (argc > 1) start = std::min<int64_t>(GetArgInt32(args, 1), len - 1);
    if (start < 0) return;
    // The limit is exclusive, hence the + 1: start 2 in an array of 5 lists indices from 0 .. 2,
    // which are then read from the back.
    const std::vector<uint32_t> present = JS_StorePresentIndices(store, static_cast<uint32_t>(start) + 1);
    for (size_t n = present.size(); n-- > 0;) {
        const RValue element = ElementAt(store, present[n]);
        if (JS_StrictEquals(&element, &search)) {
            SetReal(result, present[n]);
            return;
        }
    }
}

void JS_ArrayEvery(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Iterate(result, self, argc, args, Visit::Every, "Could not call comparison function from Array.prototype.every");
}

void JS_ArraySome(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Iterate(result, self, argc, args, Visit::Some, "Could not call comparison function from Array.prototype.some");
}

void JS_ArrayForEach(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Iterate(result, self, argc, args, Visit::ForEach,
            "Could not call comparison function from Array.prototype.forEach");
}

void JS_ArrayMap(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (!JS_ArrayRequireCallable(argc, args, "Could not call comparison function from Array.prototype.map")) return;
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    const uint32_t len = store ? JS_StoreLength(store) : 0;
    RValue made;
    ZKObjectBase* target = JS_NewArray(&made, len);
    // result refers to the new array before the first callback runs, so a throw leaves the part
    // mapped so far in it.
    result = made;
    // The result has the source's length; a hole maps to a hole.
    JS_StoreSetRawLength(target, len);
    // IndexWalk reads m_VarMap in its constructor and so needs a real object. target fills in when
    // there is no store, and the loop's own test of store then keeps the body from running.
    IndexWalk walk(store ? store : target, len, false);
    ZKObjectBase* thisObject = CallbackThis(argc, args);
    uint32_t i = 0;
    while (store && walk.Next(&i)) {
        const RValue element = ElementAt(store, i);
        if (element.Kind() == VALUE_UNSET) continue;
        RValue r;
        if (!CallOn(thisObject, args[0], element, i, reinterpret_cast<ZKObjectBase*>(self), &r)) return;
        if (!JS_StoreWrite(target, i, &r, 6u)) return;
    }
}

void JS_ArrayFilter(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (!JS_ArrayRequireCallable(argc, args, "Could not call comparison function from Array.prototype.filter")) {
        return;
    }
    ZKObjectBase* store = JS_ArrayStoreOf(self);
    const uint32_t len = store ? JS_StoreLength(store) : 0;
    RValue made;
    ZKObjectBase* target = JS_NewArray(&made, 0);
    result = made;
    IndexWalk walk(store ? store : target, len, false);
    ZKObjectBase* thisObject = CallbackThis(argc, args);
    uint32_t i = 0;
    while (store && walk.Next(&i)) {
        const RValue element = ElementAt(store, i);
        if (element.Kind() == VALUE_UNSET) continue;
        RValue r;
        if (!CallOn(thisObject, args[0], element, i, reinterpret_cast<ZKObjectBase*>(self), &r)) return;
        // Kept elements are appended at the target's current length, which closes the gaps:
        // keeping 5 and 8 out of 5, 2, 8 stores them at 0 and 1. What is stored is the copy
        // fetched before the call, even if the callback has since rewritten the source.
        if (JS_ToBoolean(&r) && !JS_ArraySetElement(target, JS_StoreLength(target), &element)) return;
    }
}

void JS_ArrayReduce(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Reduce(result, self, argc, args, false, "Could not call comparison function from Array.prototype.reduce");
}

void JS_ArrayReduceRight(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    Reduce(result, self, argc, args, true, "Could not call comparison function from Array.prototype.reduceRight");
}

// Array.prototype's generic members and the member table. Elements are
// reached through the property named by the decimal index, so getters and
// setters run and any object with a "length" works as this.
#include "engine/objrt/js_lib_array.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_members.h"
#include "engine/objrt/js_lib_string_text.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_args.h"
#include "engine/script/variable_names.h"

namespace {

const JSMember kMembers[] = {
    {"toString", JS_ArrayToString, 0},
    {"toLocaleString", JS_ArrayToLocaleString, 0},
    {"concat", JS_ArrayConcat, 1},
    {"join", JS_ArrayJoin, 0},
    {"pop", JS_ArrayPop, 0},
    {"push", JS_ArrayPush, 1},
    {"reverse", JS_ArrayReverse, 0},
    {"shift", JS_ArrayShift, 0},
    {"slice", JS_ArraySlice, 2},
    {"sort", JS_ArraySort, 1},
    {"splice", JS_ArraySplice, 2},
    {"unshift", JS_ArrayUnshift, 1},
    {"indexOf", JS_ArrayIndexOf, 1},
    {"lastIndexOf", JS_ArrayLastIndexOf, 1},
    {"every", JS_ArrayEvery, 1},
    {"some", JS_ArraySome, 1},
    {"forEach", JS_ArrayForEach, 1},
    {"map", JS_ArrayMap, 1},
    {"filter", JS_ArrayFilter, 1},
    {"reduce", JS_ArrayReduce, 1},
    {"reduceRight", JS_ArrayReduceRight, 1},
};

// Built-ins receive their this as a CInstance pointer. Null passes through, so each caller has to
// test for it.
ZKObjectBase* SelfObject(CInstance* self) {
    return reinterpret_cast<ZKObjectBase*>(self);
}

// The decimal name of an index.
struct IndexName {
    // The largest index, 4294967295, takes ten digits and a terminator, so 16 bytes hold every
    // value.
    char text[16];
    explicit IndexName(uint32_t i) { std::snprintf(text, sizeof text, "%u", i); }
};

// ToUint32 of "length"; false when reading it threw.
bool LengthOf(ZKObjectBase* o, uint32_t* len) {
    RValue v;
    if (JS_Get(o, &v, "length") == JS_UNWINDING) return false;
    *len = GetArgUInt32(&v, 0);
    return true;
}

// Takes a double so that a length beyond 32 bits can reach the property unwrapped. The status is
// dropped, so callers do their element work before this.
void PutLength(ZKObjectBase* o, double len) {
    const RValue v = RValue::Real(len);
    JS_Put(o, &v, "length", false);
}

// False means a getter threw. An absent element is no failure: it counts as read, and JoinWalk
// tells it by the kind VALUE_UNSET.
bool GetAt(ZKObjectBase* o, uint32_t i, RValue* out) {
    return JS_Get(o, out, IndexName(i).text) != JS_UNWINDING;
}

// Either sign of a throw counts: the status of the write itself, or an unwind that is in progress
// after it.
bool PutAt(ZKObjectBase* o, uint32_t i, const RValue& v) {
    return JS_Put(o, &v, IndexName(i).text, false) != JS_UNWINDING && !JS_Unwinding();
}

bool HasAt(ZKObjectBase* o, uint32_t i) {
    return JS_HasProperty(o, IndexName(i).text);
}

void DeleteAt(ZKObjectBase* o, uint32_t i) {
    RValue out;
    JS_DefaultDelete(o, &out, IndexName(i).text, true);
}

// Moves the element at from to to (present source) or deletes to (absent
// source); false when a getter or setter threw.
bool MoveAt(ZKObjectBase* o, uint32_t from, uint32_t to) {
    // A hole has to arrive as a hole. Reading it and storing the outcome would turn an absent
    // element into a present one.
    if (!HasAt(o, from)) {
        DeleteAt(o, to);
        return true;
    }
    RValue v;
    return GetAt(o, from, &v) && PutAt(o, to, v);
}

// A start or end argument against the length: negative counts from the end.
uint32_t Relative(int32_t v, uint32_t len) {
    // With a length of 5, -2 gives 3, -9 gives 0 and 7 gives 5. The sum is made in 64 bits because
    // a length can exceed the int32 range. The result never exceeds len, which JS_ArraySplice
    // relies on when it computes len - start.
    if (v < 0) {
        const int64_t r = static_cast<int64_t>(len) + v;
        return r < 0 ? 0 : static_cast<uint32_t>(r);
    }
    return static_cast<uint32_t>(v) < len ? static_cast<uint32_t>(v) : len;
}

// The text of one element for join and concat: 0 done, else the status of
// a failing conversion.
int32_t TextOf(const RValue& v, std::string* out) {
    // Appends to out only on success, so a failed conversion leaves the text built so far
    // unchanged.
    RValue text;
    const int32_t status = JS_ToString(&text, &v);
    if (status != JS_OK) return status;
    if (text.Kind() == VALUE_STRING && text.pString) out->append(text.pString->Text());
    return JS_OK;
}

// Whether a read by index name can find anything on the object's prototype
// chain: a prototype with an element or an own property named by an index,
// or one read through a hook of its own, might supply one.
bool ChainHoldsNoIndex(ZKObjectBase* o) {
    int guard = 0;
    for (ZKObjectBase* p = o->m_Prototype; p; p = p->m_Prototype) {
        // A chain of more than 64 prototypes, or a circular one, gets the cautious answer: false
        // only costs the caller its shortcut, as it then reads index by index.
        if (++guard > 64) return false;
        const JSGetOwnPropertyHook hook = JS_FindGetOwnPropertyHook(p);
        // A hook other than these two may supply properties that no map or store records, so the
        // checks below would prove nothing about it.
        if (hook && hook != JS_DefaultGetOwnProperty && hook != JS_ArrayGetOwnProperty) return false;
        if (ZKObjectBase* store = JS_ElementStore(p)) {
            if (JS_StoreLength(store) != 0 || (store->m_VarMap && store->m_VarMap->Count() != 0)) return false;
        }
        if (!p->m_VarMap) continue;
        const CVariableMap::Entry* entries = p->m_VarMap->Entries();
        for (int32_t k = 0; k < p->m_VarMap->Capacity(); ++k) {
            // Skips empty slots (hash 0) and internal cells, which sit at negative keys.
            if (entries[k].hash == 0 || entries[k].key < 0) continue;
            const char* name = Variable_InstanceSlotName(entries[k].key);
            int64_t index = 0;
            if (name && JS_IsIndexName(name, &index)) return false;
        }
    }
    return true;
}

// The elements an Array holds past its dense part, for skipping the absent
// stretches between them: a read of an index the store has no record of,
// on a chain that holds no index, finds nothing, whatever runs meanwhile as
// long as the store takes no new write (every new record is one).
class StoreRecords {
public:
    // The store stays null unless the object is an Array still read through the standard array
    // hook. AbsentUntil then returns i every time, and the walk reads each index. Both pointers
    // are borrowed, so the array must outlive this helper.
    explicit StoreRecords(ZKObjectBase* array)
        : m_store(array->m_ClassName && std::strcmp(array->m_ClassName, "Array") == 0 &&
                          JS_FindGetOwnPropertyHook(array) == JS_ArrayGetOwnProperty
                      ? JS_ElementStore(array)
                      : nullptr),
          m_array(array) {}
    // The end of the absent stretch that starts at i (i itself when i has a
    // record or may be found elsewhere): the next index with a record, or
    // len.
    uint32_t AbsentUntil(uint32_t i, uint32_t len) {
        // Indices inside the dense part are left to the normal read, holes included, and so is any
        // index that has a cell.
        if (!m_store || i < JS_StoreCapacity(m_store) || JS_StoreCell(m_store, i)) return i;
        // Asked again for each stretch, since a getter or toString run for an earlier element may
        // have changed a prototype.
        if (!ChainHoldsNoIndex(m_array)) return i;
        // The sorted keys are reused until the store takes a write or its capacity changes. Should
        // a key outlive its record, it merely ends a stretch early, and the next call goes on from
        // there.
        if (m_writes != m_store->m_ElementWrites || m_capacity != JS_StoreCapacity(m_store)) Collect();
        // Finds the first key strictly above i, so the walk always advances. With keys 7 and 5000
        // and a length of 6000, i = 10 gives 5000 and i = 5001 gives 6000.
        const auto next = std::upper_bound(m_keys.begin(), m_keys.end(), i);
        return next == m_keys.end() ? len : std::min(*next, len);
    }

private:
    void Collect() {
        m_writes = m_store->m_ElementWrites;
        m_capacity = JS_StoreCapacity(m_store);
        m_keys.clear();
        if (m_store->m_VarMap) {
            const CVariableMap::Entry* entries = m_store->m_VarMap->Entries();
            for (int32_t k = 0; k < m_store->m_VarMap->Capacity(); ++k) {
                if (entries[k].hash != 0) m_keys.push_back(JS_StoreKeyIndex(entries[k].key));
            }
        }
        // Map entries come in slot order, while the binary search in AbsentUntil needs them
        // ascending.
        std::sort(m_keys.begin(), m_keys.end());
    }

    ZKObjectBase* m_store;
    ZKObjectBase* m_array;
    uint32_t m_writes = 0, m_capacity = 0;
    std::vector<uint32_t> m_keys;
};

// The joining walk of join and toLocaleString: undefined and null add
// nothing, an absent element adds nothing and drops the next separator.
// piece appends one present element; false ends the walk (thrown). An
// Array's absent stretches past its dense part are stepped over whole: they
// add one separator at most, so a length of 2^32 - 1 with few elements
// walks only those.
template <typename Piece>
bool JoinWalk(ZKObjectBase* o, const std::string& separator, std::string* out, Piece piece) {
    // The length is read once, before any element, so elements that a getter or toString adds
    // beyond it are not visited.
    uint32_t len = 0;
    if (!LengthOf(o, &len)) return false;
    bool previousAbsent = false;
    StoreRecords records(o);
    for (uint32_t i = 0; i < len; ++i) {
        // With "," an array of 1, a hole and 3 joins to "1,3": the hole's turn writes the
        // separator, and the turn after it writes none. With undefined in place of the hole the
        // text is "1,,3".
        if (i > 0 && !previousAbsent) out->append(separator);
        const uint32_t absentUntil = records.AbsentUntil(i, len);
        if (absentUntil > i) {
            previousAbsent = true;
            // The loop's own increment then lands on absentUntil, the next index worth reading.
            i = absentUntil - 1;
            continue;
        }
        // Stops a huge length or long elements from growing the text without bound; the script
        // gets a RangeError instead.
        if (out->size() >= JSTextBuilder::kMaxBytes) {
            JS_ThrowRangeError("NoMessage");
            return false;
        }
        RValue e;
        if (!GetAt(o, i, &e)) return false;
        const uint32_t k = e.Kind();
        previousAbsent = k == VALUE_UNSET;
        if (k == VALUE_UNSET || k == VALUE_UNDEFINED || k == VALUE_NULL) continue;
        if (!piece(e)) return false;
    }
    return true;
}

void SetText(RValue& result, const std::string& text) {
    SetStringValueBytes(&result, text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

void JS_ArrayToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    if (!o) return;
    RValue join;
    // The work goes to whatever "join" the object has, so a script that replaces join changes
    // toString too. Without a callable one the text is the class name in brackets, such as
    // "[object Array]".
    if (JS_Get(o, &join, "join") == JS_UNWINDING) return;
    if (JS_IsCallable(&join)) {
        JS_CallValue(o, &result, &join, 0, nullptr);
        return;
    }
    const std::string text = std::string("[object ") + (o->m_ClassName ? o->m_ClassName : "") + "]";
    SetText(result, text);
}

void JS_ArrayJoin(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = SelfObject(self);
    if (!o) return;
    std::string separator = ",";
    // The comma applies only when no argument is passed. An explicit undefined is converted like
    // any other value.
    if (argc > 0) {
        separator.clear();
        const int32_t status = TextOf(args[0], &separator);
        // JS_UNWINDING means a script exception is already under way, and it must not be replaced
        // by the TypeError below.
        if (status == JS_UNWINDING) return;
        if (status != JS_OK) {
            JS_ThrowTypeError("Array.join : toString on seperator caused exception");
            return;
        }
    }
    std::string out;
    // The lambda appends to the same string in which JoinWalk puts the separators, so the order of
    // the calls is the order of the text.
    const bool done = JoinWalk(o, separator, &out, [&](const RValue& e) {
        const int32_t status = TextOf(e, &out);
        if (status == JS_OK) return true;
        if (status != JS_UNWINDING) JS_ThrowTypeError("Array.join : toString on element caused exception");
        return false;
    });
    if (done) SetText(result, out);
}

void JS_ArrayToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    if (!o) return;
    std::string out;
    const bool done = JoinWalk(o, ",", &out, [&](const RValue& e) {
        RValue object;
        // Primitives have to become objects first, so that the method can be looked up on them and
        // called with them as this.
        const int32_t status = F_JS_ToObject(&object, &e);
        if (status == JS_UNWINDING) return false;
        if (status != JS_OK || object.Kind() != VALUE_OBJECT || !object.pObj) {
            JS_ThrowTypeError("Array.toLocaleString : toString on element caused exception");
            return false;
        }
        RValue method;
        if (JS_Get(object.pObj, &method, "toLocaleString") == JS_UNWINDING) return false;
        // An element without a callable toLocaleString adds no text but still counts as present,
        // so its separator stays.
        if (!JS_IsCallable(&method)) return true;
        RValue text;
        if (JS_CallValue(object.pObj, &text, &method, 0, nullptr) == JS_UNWINDING) return false;
        if (const char* s = GetArgString(&text, 0)) out.append(s);
        return true;
    });
    if (done) SetText(result, out);
}

void JS_ArrayConcat(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue made;
    ZKObjectBase* target = JS_NewArray(&made, 0);
    // Handed over before any element is read, so a conversion that throws leaves the partly filled
    // array in the result.
    result = made;
    uint32_t next = 0;
    RValue selfValue;
    if (self) JS_SetObjectValue(&selfValue, SelfObject(self));
    // Round -1 handles this, the later rounds the arguments, so both go through the same code.
    for (int n = -1; n < argc; ++n) {
        const RValue& item = n < 0 ? selfValue : args[n];
        ZKObjectBase* store = nullptr;
        if (item.Kind() == VALUE_OBJECT && item.pObj && item.pObj->m_ClassName &&
            std::strcmp(item.pObj->m_ClassName, "Array") == 0) {
            store = JS_ElementStore(item.pObj);
        }
        if (store) {
            // Holes are skipped: later elements move down.
            const uint32_t len = JS_StoreLength(store);
            for (uint32_t i = 0; i < len; ++i) {
                const RValue* cell = JS_StoreCell(store, i);
                if (!cell || cell->Kind() == VALUE_UNSET) continue;
                const RValue element = *cell;
                // next advances only for elements written: 1, a hole and 3, concatenated with an
                // array holding 4, give 1, 3, 4 at indices 0 to 2.
                if (!JS_ArraySetElement(target, next++, &element)) return;
            }
            continue;
        }
        RValue text;
        const int32_t status = JS_ToString(&text, &item);
        if (status == JS_UNWINDING) return;
        if (status != JS_OK) {
            JS_ThrowTypeError("Array.concat : toString on element caused exception");
            return;
        }
        if (!JS_ArraySetElement(target, next++, &text)) return;
    }
}

void JS_ArrayPop(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    result.ReleaseAndClear();
    uint32_t len = 0;
    // An empty object keeps its "length" unwritten here, whereas JS_ArrayShift stores 0.
    if (!o || !LengthOf(o, &len) || len == 0) return;
    RValue last;
    // The value must be read before DeleteAt removes it, and a throwing getter leaves the object
    // unchanged by pop itself.
    if (!GetAt(o, len - 1, &last)) return;
    result = last;
    DeleteAt(o, len - 1);
    PutLength(o, static_cast<double>(len - 1));
}

void JS_ArrayPush(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    ZKObjectBase* o = SelfObject(self);
    if (!o) return;
    // One argument pushed on an Array goes straight into its store, at the store's own length,
    // with no property lookup by name. More arguments, or another kind of object, take the generic
    // path below.
    if (argc == 1 && o->m_ClassName && std::strcmp(o->m_ClassName, "Array") == 0) {
        if (ZKObjectBase* store = JS_ElementStore(o)) {
            if (!JS_ArraySetElement(store, JS_StoreLength(store), &args[0])) return;
            result.ReleaseAndClear();
            result = RValue::Real(JS_StoreLength(store));
            return;
        }
    }
    uint32_t len = 0;
    if (!LengthOf(o, &len)) return;
    for (int k = 0; k < argc; ++k) {
        if (!PutAt(o, len + static_cast<uint32_t>(k), args[k])) return;
    }
    const uint32_t end = len + static_cast<uint32_t>(argc);
    // Written even when there are no arguments, so an object without a "length" gains one.
    PutLength(o, end);
    result.ReleaseAndClear();
    result = RValue::Real(end);
}

void JS_ArrayReverse(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    uint32_t len = 0;
    if (!o || !LengthOf(o, &len)) return;
    // Swaps pairs from both ends inwards: for a length of 5 these are 0 with 4 and 1 with 3, and
    // the middle element stays.
    for (uint32_t lower = 0; len >= 2 && lower < len / 2; ++lower) {
        const uint32_t upper = len - 1 - lower;
        RValue lowerValue;
        RValue upperValue;
        // Both values are taken before either slot is written, since the first write would destroy
        // the other half of the swap.
        if (!GetAt(o, lower, &lowerValue) || !GetAt(o, upper, &upperValue)) return;
        const bool hasLower = HasAt(o, lower);
        const bool hasUpper = HasAt(o, upper);
        if (hasLower && hasUpper) {
            if (!PutAt(o, lower, upperValue) || !PutAt(o, upper, lowerValue)) return;
        } else if (hasUpper) {
            // Only the upper element exists, so it moves down and its old slot becomes the hole.
            // The next branch mirrors this, and a pair of holes needs nothing.
            if (!PutAt(o, lower, upperValue)) return;
            DeleteAt(o, upper);
        } else if (hasLower) {
            if (!PutAt(o, upper, lowerValue)) return;
            DeleteAt(o, lower);
        }
    }
    JS_SetObjectValue(&result, o);
}

void JS_ArrayShift(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    ZKObjectBase* o = SelfObject(self);
    result.ReleaseAndClear();
    uint32_t len = 0;
    if (!o || !LengthOf(o, &len)) return;
    if (len == 0) {
        PutLength(o, 0);
        return;
    }
    RValue first;
    if (!GetAt(o, 0, &first)) return;
    result = first;
    // Runs upwards so that each source is read before it is overwritten: a, b, c becomes b, c, c,
    // and the delete below drops the last copy.
    for (uint32_t k = 1; k < len; ++k) {
        if (!MoveAt(o, k, k - 1)) return;
    }
    DeleteAt(o, len - 1);
    PutLength(o, static_cast<double>(len - 1));
}

void JS_ArraySlice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue made;
    ZKObjectBase* target = JS_NewArray(&made, 0);
    result = made;
    ZKObjectBase* o = SelfObject(self);
    uint32_t len = 0;
    if (!o || !LengthOf(o, &len)) return;
    const uint32_t start = argc > 0 ? Relative(GetArgInt32(args, 0), len) : 0;
    const uint32_t end = argc > 1 ? Relative(GetArgInt32(args, 1), len) : len;
    // An end at or before start copies nothing. Elements keep their distance from start, so holes
    // stay holes in the copy, unlike in JS_ArrayConcat.
    for (uint32_t i = 0; start + i < end; ++i) {
        if (!HasAt(o, start + i)) continue;
        RValue v;
        if (!GetAt(o, start + i, &v) || !JS_ArraySetElement(target, i, &v)) return;
    }
}

void JS_ArraySplice(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue made;
    ZKObjectBase* target = JS_NewArray(&made, 0);
    result = made;
    ZKObjectBase* o = SelfObject(self);
    uint32_t len = 0;
    if (!o || !LengthOf(o, &len)) return;
    const uint32_t start = argc > 0 ? Relative(GetArgInt32(args, 0), len) : 0;
    // A missing or negative count removes nothing, so a call with only a start leaves the elements
    // in place.
    const int32_t asked = argc > 1 ? GetArgInt32(args, 1) : 0;
    uint32_t deleteCount = asked >= 1 ? static_cast<uint32_t>(asked) : 0;
    // Relative keeps start within len, so the subtraction cannot wrap. The count is cut to what
    // remains: start 3 of 5 removes at most 2.
    if (deleteCount > len - start) deleteCount = len - start;
    // The removed elements are copied out before anything moves, because the shifts below
    // overwrite their slots.
    for (uint32_t k = 0; k < deleteCount; ++k) {
        if (!HasAt(o, start + k)) continue;
        RValue v;
        if (!GetAt(o, start + k, &v) || !JS_ArraySetElement(target, k, &v)) return;
    }
    const uint32_t itemCount = argc > 2 ? static_cast<uint32_t>(argc - 2) : 0;
    // Closes the gap upwards from start. For a, b, c, d, e with start 1, two removed and x
    // inserted, d moves to 2 and e to 3, index 4 is deleted, and x lands at 1: a, x, d, e.
    if (itemCount < deleteCount) {
        for (uint32_t k = start; k < len - deleteCount; ++k) {
            if (!MoveAt(o, k + deleteCount, k + itemCount)) return;
        }
        for (uint32_t k = len; k > len - deleteCount + itemCount; --k) DeleteAt(o, k - 1);
    } else if (itemCount > deleteCount) {
        // Opens the gap from the top down. Inserting one item at 1 into a, b, c moves c to 3 and
        // then b to 2; the other direction would write b over c before c was read.
        for (uint32_t k = len - deleteCount; k > start; --k) {
            if (!MoveAt(o, k + deleteCount - 1, k + itemCount - 1)) return;
        }
    }
    // Comes after the shifts, which still needed the old contents of these slots. The new items
    // start at args[2], behind start and count.
    for (uint32_t k = 0; k < itemCount; ++k) {
        if (!PutAt(o, start + k, args[2 + k])) return;
    }
    // Computed in double, so a length near 2^32 plus the inserted items does not wrap before the
    // write.
    PutLength(o, static_cast<double>(len) - deleteCount + itemCount);
}

void JS_InitArrayLibrary(ZKObjectBase* arrayPrototype) {
    if (arrayPrototype) JS_AddMembers(arrayPrototype, kMembers, 6);
}

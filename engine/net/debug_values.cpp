// Values, variables and arrays as the remote debugger reads and writes them.
// Sections: [values] [variables] [arrays] [set a value]
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/net/debug_reads.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_map_nodes.h"

namespace {

// Bit 32 marks a handle as an index into the object slot table; without it the handle is an
// instance id in the low 32 bits. Slot 5 becomes 0x100000005, and slot 0 becomes 0x100000000,
// which stays apart from the 0 that stands for no object.
constexpr uint64_t kSlotTableHandle = uint64_t{1} << 32;

// [values] --------------------------------------------------------------------

uint64_t ObjectHandle(const ZKObjectBase* o) {
    if (!o) return 0;
    if (o->m_ObjectKind == OBJECT_KIND_INSTANCE)
        return static_cast<uint64_t>(static_cast<uint32_t>(static_cast<const CInstance*>(o)->i_id));
    // An object that has no place in the slot table yet cannot be looked up again, so it gets 0
    // like a null one.
    return o->m_SlotTableIndex >= 0 ? kSlotTableHandle | static_cast<uint32_t>(o->m_SlotTableIndex) : 0;
}

// The owner goes in the high word and the variable id in the low one. Both are cast to unsigned 32
// bits first, since a negative number widened directly would spread its sign bits over the other
// half.
uint64_t ArrayHandle(int32_t owner, int32_t id) {
    return static_cast<uint64_t>(static_cast<uint32_t>(owner)) << 32 | static_cast<uint32_t>(id);
}

// [variables] -----------------------------------------------------------------

// The cell of a user-variable slot when the object has one; nothing is made.
const RValue* FindCell(const ZKObjectBase* o, int32_t slot) {
    if (!o || slot < 0) return nullptr;
    // The slot array, when there is one, decides alone and the map is not asked; a slot past its
    // end counts as not present.
    if (o->m_Slots) return slot < o->m_SlotCount ? &o->m_Slots[slot] : nullptr;
    if (!o->m_VarMap) return nullptr;
    // The map stores pointers to cells, so the result is one level deeper than in the array case
    // and the stored pointer may itself be null.
    RValue* const* cell = o->m_VarMap->Find(slot);
    return cell ? *cell : nullptr;
}

const char* SlotName(const ZKObjectBase* o, int32_t slot) {
    // The global lookup takes a full variable id, so the base that callers subtracted is added
    // back; the instance lookup takes the bare slot.
    if (o == g_pGlobal) return GetVariableName(nullptr, VARIABLE_SCOPE_GLOBAL, VARIABLE_ID_USER_BASE + slot);
    return Variable_InstanceSlotName(slot);
}

// The owner word of an array handle for variables of this object; 0 when
// its arrays have no handle.
int32_t OwnerOf(const ZKObjectBase* o) {
    if (o == g_pGlobal) return kDebugGlobalOwner;
    if (o && o->m_ObjectKind == OBJECT_KIND_INSTANCE) return static_cast<const CInstance*>(o)->i_id;
    return 0;
}

// The slots the object holds a set value in, ascending.
std::vector<int32_t> UsedSlots(const ZKObjectBase* o) {
    std::vector<int32_t> slots;
    if (o->m_Slots) {
        for (int32_t s = 0; s < o->m_SlotCount; ++s)
            if (o->m_Slots[s].Kind() != VALUE_UNSET) slots.push_back(s);
    } else if (o->m_VarMap) {
        // The whole table is walked by capacity, and entries with hash 0 are passed over as empty.
        const CVariableMap::Entry* e = o->m_VarMap->Entries();
        for (int32_t k = 0; k < o->m_VarMap->Capacity(); ++k)
            if (e[k].hash != 0 && e[k].value && e[k].value->Kind() != VALUE_UNSET) slots.push_back(e[k].key);
    }
    // Map entries come in table order, so the sort is what makes the ascending promise true for
    // them; slots from the array are in order already.
    std::sort(slots.begin(), slots.end());
    return slots;
}

// The array a handle names, or null.
const RValue* ArrayOfHandle(uint64_t handle) {
    const int32_t owner = static_cast<int32_t>(handle >> 32);
    const int32_t id = static_cast<int32_t>(handle & 0xFFFFFFFFu);
    // Only user variables have array handles. The test also keeps the subtraction below from
    // giving a negative slot.
    if (id < VARIABLE_ID_USER_BASE) return nullptr;
    const ZKObjectBase* o = owner == kDebugGlobalOwner ? g_pGlobal
                            : owner > 0                ? Instance_FindById(owner)
                                                       : nullptr;
    // The handle names a variable and not the array itself, so it is resolved afresh on each
    // request: if the variable has since been given another array, that one is found, and if it
    // holds no array the result is null.
    const RValue* cell = FindCell(o, id - VARIABLE_ID_USER_BASE);
    return cell && cell->IsArray() ? cell : nullptr;
}

}  // namespace

// Writes the kind word, then a payload whose size depends on the kind. Kinds without a case send
// the kind word alone, so the tool must pick the payload's layout from that word.
void Debug_WriteValue(CDebugWriter& w, const RValue& v, uint64_t arrayHandle) {
    const uint32_t kind = v.Kind();
    w.U32(kind);
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL: w.F64(v.val); break;
        case VALUE_INT32: w.S32(v.v32); break;
        case VALUE_INT64: w.U64(static_cast<uint64_t>(v.v64)); break;
        case VALUE_STRING: w.String(v.pString ? v.pString->Text() : ""); break;
        case VALUE_ARRAY:
            // Only a handle and the row count are sent, never the elements; the tool fetches those
            // through Debug_ReadArrays. A handle of 0 means they cannot be fetched.
            w.U64(v.IsArray() ? arrayHandle : 0);
            w.S32(v.IsArray() ? v.pArray->m_RowCount : 0);
            break;
        case VALUE_OBJECT: w.U64(ObjectHandle(v.pObj)); break;
        default: break;
    }
}

// Reverses ObjectHandle. The number comes from the tool, so each form is range-checked before it
// is narrowed to 32 bits.
ZKObjectBase* Debug_ObjectOfHandle(uint64_t handle) {
    if (handle & kSlotTableHandle) {
        // Bit 32 is known to be set here, so a remaining bit means a number ObjectHandle never
        // makes: 0x300000005 >> 33 is 1 and is refused, 0x100000005 >> 33 is 0 and goes on.
        if (handle >> 33) return nullptr;
        const uint32_t index = static_cast<uint32_t>(handle);
        // Comparing as unsigned rejects an index of 0x80000000 or more, which would turn negative
        // in the cast below.
        return index < static_cast<uint32_t>(ObjectSlotTable().capacity)
                   ? ObjectSlotTable_Get(static_cast<int32_t>(index))
                   : nullptr;
    }
    // Without this bound a large number could wrap in the cast and name an unrelated instance.
    return handle <= static_cast<uint64_t>(INT32_MAX) ? Instance_FindById(static_cast<int32_t>(handle)) : nullptr;
}

// The object must not be null, as it is read at once.
void Debug_WriteVariables(CDebugWriter& w, ZKObjectBase* o) {
    const std::vector<int32_t> slots = UsedSlots(o);
    const CInstance* instance = o->m_ObjectKind == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(o) : nullptr;
    // An instance's place fields are read straight from its record: no
    // built-in getter runs for the debugger (some raise errors).
    const struct {
        const char* name;
        double value;
    } fields[] = {
        {"object_index", instance ? static_cast<double>(instance->i_objindex) : 0.0},
        {"x", instance ? static_cast<double>(instance->i_x) : 0.0},
        {"y", instance ? static_cast<double>(instance->i_y) : 0.0},
        {"depth", instance ? static_cast<double>(instance->i_depth) : 0.0},
        {"visible", instance && instance->i_visible ? 1.0 : 0.0},
    };
    const size_t placeFields = instance ? std::size(fields) : 0;
    // The count goes out before the entries, so the two loops together must write exactly this
    // many. An instance with 3 used slots sends 5 + 3 = 8; when the cap applies, the highest slots
    // are the ones left out.
    const size_t count = std::min<size_t>(placeFields + slots.size(), kDebugMaxElements);
    w.U32(static_cast<uint32_t>(count));
    for (size_t k = 0; k < placeFields; ++k) {
        w.String(fields[k].name);
        w.S32(FindBuiltinVariable(fields[k].name));
        Debug_WriteValue(w, RValue::Real(fields[k].value));
    }
    const int32_t owner = OwnerOf(o);
    for (size_t k = 0; k + placeFields < count; ++k) {
        const int32_t slot = slots[k];
        const int32_t id = VARIABLE_ID_USER_BASE + slot;
        w.String(SlotName(o, slot));
        w.S32(id);
        // The cell exists because UsedSlots found it in this same object. With no owner word an
        // array is sent with handle 0, since ArrayOfHandle can resolve only globals and instances.
        Debug_WriteValue(w, *FindCell(o, slot), owner ? ArrayHandle(owner, id) : 0);
    }
}

// [arrays] --------------------------------------------------------------------

void Debug_ReadArrays(CDebugReader& r, CDebugWriter& w) {
    uint32_t n = 0;
    // Each entry takes 12 bytes: a u64 handle and an s32 first row.
    if (!Debug_ReadCount(r, 12, &n)) return;
    for (uint32_t k = 0; k < n; ++k) {
        uint64_t handle = 0;
        int32_t first = 0;
        if (!r.U64(&handle) || !r.S32(&first)) return;
        w.U64(handle);
        const RValue* array = ArrayOfHandle(handle);
        if (!array) {
            // A row count of -1 marks a handle that names no array, and the remaining handles are
            // still answered.
            w.S32(-1);
            continue;
        }
        const RefArray* a = array->pArray;
        w.S32(a->m_RowCount);
        // The clamped row is sent back so that the tool knows where the reply starts. For an array
        // of 10 rows, a request from row 25 answers first 10 with 0 rows.
        first = std::clamp(first, 0, a->m_RowCount);
        const int32_t rows = std::min(kDebugArrayRows, a->m_RowCount - first);
        w.S32(first);
        w.U32(static_cast<uint32_t>(rows));
        for (int32_t row = first; row < first + rows; ++row) {
            const ArrayRow& line = a->m_Rows[row];
            const int32_t length = line.m_Elements ? line.m_Length : 0;
            // The row's real length and the number of elements that follow are sent separately, so
            // the tool can tell when a long row was cut.
            const uint32_t sent = std::min<uint32_t>(static_cast<uint32_t>(std::max(length, 0)), kDebugMaxElements);
            w.S32(length);
            w.U32(sent);
            // Arrays nested in an array are not variables: they have no handle.
            for (uint32_t e = 0; e < sent; ++e) Debug_WriteValue(w, line.m_Elements[e]);
        }
    }
}

// [set a value] ---------------------------------------------------------------

namespace {

bool SetVariable(ZKObjectBase* o, int32_t id, int32_t index, const RValue& value) {
    if (!o) return false;
    // A negative index addresses the variable as a whole instead of one array element.
    const uint32_t arrayIndex = index < 0 ? BUILTIN_NO_INDEX : static_cast<uint32_t>(index);
    return SetVariableById(o, id, arrayIndex, &value);
}

bool SetMapValue(int32_t handle, int32_t position, const RValue& value) {
    // Held over both the walk and the write, so the node found is still the map's own when it is
    // set.
    DsLock lock;
    CDS_Map* map = Ds.maps.Get(handle);
    if (!map || position < 0) return false;
    const DsMapNode* node = map->First();
    // The position counts nodes in the map's walking order from 0, and the walk stops early with
    // null when the map is shorter.
    for (int32_t k = 0; node && k < position; ++k) node = map->Next(node);
    if (!node) return false;
    map->SetValue(node, value);
    return true;
}

bool SetBufferByte(int32_t id, int32_t offset, const RValue& value) {
    IBuffer* b = GetBuffer(id);
    // A byte takes a number 0 .. 255 (a fraction is cut); anything else is not written.
    if (!b || !b->m_pData || offset < 0 || offset >= b->m_Size || value.Kind() != VALUE_REAL ||
        !(value.val >= 0 && value.val < 256))
        return false;
    // The range test above must come first, because converting a double that does not fit the byte
    // is undefined. 255.9 passes and is stored as 255; 256 and NaN are refused.
    b->m_pData[offset] = static_cast<uint8_t>(value.val);
    return true;
}

}  // namespace

void Debug_SetValue(CDebugReader& r, CDebugWriter& w) {
    uint32_t kind = 0, valueKind = 0;
    // Their meaning follows the kind: a is an instance id, a data structure handle or a buffer id,
    // b a variable id, position, cell coordinate or byte offset, and c an array index or the
    // second cell coordinate. Globals ignore a.
    int32_t a = 0, b = 0, c = 0;
    if (!r.U32(&kind) || !r.S32(&a) || !r.S32(&b) || !r.S32(&c) || !r.U32(&valueKind)) return;
    // An unknown kind fails the request as malformed, whereas a target that does not exist is
    // answered with 0.
    if (kind > 5) {
        r.Fail("value kind " + std::to_string(kind) + " outside 0 .. 5");
        return;
    }
    RValue value;
    if (valueKind == 0) {
        double number = 0;
        if (!r.F64(&number)) return;
        value = RValue::Real(number);
    } else {
        std::string text;
        if (!r.String(&text)) return;
        value = text.c_str();
    }
    bool done = false;
    // Must be in place before the switch, since setting a variable can raise an error that the
    // final answer has to take into account.
    CDebugQuietErrors quiet;
    switch (kind) {
        case 0:
            done = a > 0 && SetVariable(Instance_FindById(a), b, c, value);
            break;
        case 1:
            done = SetVariable(g_pGlobal, b, c, value);
            break;
        case 2: {
            DsLock lock;
            CDS_List* list = Ds.lists.Get(a);
            // Only an existing position is written; the list is not extended from here.
            done = list && b >= 0 && b < list->Size();
            if (done) list->Set(b, &value);
            break;
        }
        case 3: {
            CDS_Grid* grid = Ds.grids.Get(a);
            done = grid && grid->InGrid(b, c);
            if (done) DsGrid_SetCell(grid, b, c, &value);
            break;
        }
        case 4: done = SetMapValue(a, b, value); break;
        case 5: done = SetBufferByte(a, b, value); break;
        default: break;
    }
    // A setter may report success and still have raised an error, so both are checked before
    // answering 1.
    w.U32(done && !quiet.Raised() ? 1 : 0);
}

// Stack and variable instructions: pushes of constants and variables, stores
// into variables, Dup, PopNull and Break.
#include <algorithm>
#include <cstdio>

#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/code.h"
#include "engine/script/declared_globals.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/scope_chain.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_handlers.h"
#include "engine/script/vm/vm_stack.h"

namespace {

constexpr int32_t kUserBase = VARIABLE_ID_USER_BASE;

// A decoded variable reference; the stack operands it names are consumed.
struct Reference {
    int32_t target;
    int32_t id;
    uint32_t index;
    RValue container;  // -9 and -10: the object or array value
    RValue key;        // -10: the key
};

uint8_t* DecodeReference(uint32_t w, const uint8_t* op, uint8_t* sp, Reference* r) {
    const uint32_t ref = VM_ReadWord(op);
    r->index = ARRAY_INDEX_NONE;
    if (!(ref & VM_REF_NO_INDEX)) {
        r->index = static_cast<uint32_t>(VM_Get<int32_t>(sp));
        sp += 4;
    }
    if (ref & VM_REF_TARGET_IMMEDIATE) {
        r->target = VM_Immediate(w);
    } else {
        r->target = VM_Get<int32_t>(sp);
        sp += 4;
    }
    if (ref & VM_REF_TARGET_INSTANCE) r->target += kUserBase;
    r->id = static_cast<int32_t>(ref & VM_REF_ID_MASK);
    if (r->target == -9 || r->target == -10) {
        VM_TakeValue(sp, &r->container);
        sp += 16;
    }
    if (r->target == -10) {
        VM_TakeValue(sp, &r->key);
        sp += 16;
    }
    return sp;
}

const char* CodeName(const VMFrame* f) {
    return f->call->codeObject ? f->call->codeObject->m_pName : nullptr;
}
const char* NameOf(const VMFrame* f, const Reference& r) {
    const char* name = GetVariableOrBuiltinName(CodeName(f), r.target, r.id);
    return name ? name : "<unknown>";
}
// The target messages name: for -1 self's object index when self is an
// instance (a with block over a script object makes self no instance).
int32_t NamedTarget(const VMFrame* f, int32_t target) {
    const auto* self = reinterpret_cast<const ZKObjectBase*>(f->call->self);
    if (target != -1 || !self || self->m_ObjectKind != OBJECT_KIND_INSTANCE) return target;
    return f->call->self->i_objindex;
}

// Member access of the object runtime: on while it is switched on.
bool MembersOn() {
    return ScriptObjects.on && ScriptObjects.getMember && ScriptObjects.toObject && ScriptObjects.throwError;
}

void ThrowUnresolved(VMFrame* f, const Reference& r, bool reference, bool bracket) {
    char text[512];
    std::snprintf(text, sizeof text, bracket ? "Variable %s[%s](%d, %d) cannot be resolved."
                                             : "Variable %s.%s(%d, %d) cannot be resolved.",
                  GetTargetObjectName(r.target), NameOf(f, r), r.id, static_cast<int32_t>(r.index));
    ScriptObjects.throwError(reference, text);
}

// The container of a member access as an object value: an unset container
// throws a ReferenceError, undefined a TypeError (neither while the
// bad-references switch is on: the access then reads undefined and writes
// nothing), other values are converted. False when there is no object.
bool ContainerObject(VMFrame* f, const Reference& r, RValue* object) {
    const RValue& c = r.container;
    switch (c.Kind()) {
        case VALUE_OBJECT:
            if (!c.pObj) break;
            *object = c;
            return true;
        case VALUE_UNSET:
        case VALUE_UNDEFINED:
            if (!VMState.ignoreBadRefs) ThrowUnresolved(f, r, c.Kind() == VALUE_UNSET, false);
            return false;
        default:
            break;
    }
    const int status = ScriptObjects.toObject(object, &c);
    if (status == 0 && object->Kind() == VALUE_OBJECT && object->pObj) return true;
    if (status != 2) ScriptObjects.throwError(false, "unable to convert to object");
    return false;
}

// The key of a -9 access: the name of its variable id.
RValue MemberName(const Reference& r) {
    const char* name = Variable_InstanceSlotName(r.id - kUserBase);
    return RValue::Text(name ? name : "");
}

// A member read; undefined after a throw, whose handler the machine finds
// once the instruction ends.
void ReadMember(VMFrame* f, const Reference& r, const RValue* key, RValue* out) {
    *out = RValue();
    RValue object;
    if (!ContainerObject(f, r, &object)) return;
    if (key) {
        ScriptObjects.getMember(&object, key, out);
        return;
    }
    const RValue name = MemberName(r);
    ScriptObjects.getMember(&object, &name, out);
}

bool ReadLocal(const VMFrame* f, const Reference& r, RValue* out) {
    return f->locals && GetUserVariable(f->locals, r.id, r.index, out);
}

// The cell of a slot when the object has one; none is made.
RValue* ExistingCell(ZKObjectBase* o, int32_t slot) {
    if (slot < 0) return nullptr;
    if (o->m_Slots && slot < o->m_SlotCapacity) return &o->m_Slots[slot];
    if (!o->m_VarMap) return nullptr;
    RValue** found = o->m_VarMap->Find(slot);
    return found ? *found : nullptr;
}

// The first object of the locals object's scope chain whose slot holds a
// value, or null. Only objects made with more variables than the slot
// number take part.
ZKObjectBase* ScopeHolding(const VMFrame* f, int32_t slot) {
    for (ZKObjectBase* o = f->locals; o; o = o->m_ScopeParent) {
        if (o->m_SlotCount <= slot) continue;
        const RValue* cell = ExistingCell(o, slot);
        if (cell && cell->Kind() != VALUE_UNSET) return o;
    }
    return nullptr;
}

// -12: the locals object, then each scope parent, until one gives a value.
bool ReadScoped(const VMFrame* f, const Reference& r, RValue* out) {
    if (!f->locals) return false;
    ZKObjectBase* holder = ScopeHolding(f, r.id - kUserBase);
    return !holder || GetUserVariable(holder, r.id, r.index, out);
}

// -13 with a depth: the argument cell of the call whose locals object lies
// that many scope links out (its slot 0 holds the call's Arguments
// object). scopeFound tells a chain that ran out from a scope that holds
// no such argument.
RValue* CapturedArgument(const VMFrame* f, int32_t slot, int32_t depth, bool* scopeFound) {
    ZKObjectBase* scope = f->locals;
    for (int32_t d = 0; scope && d < depth; ++d) scope = scope->m_ScopeParent;
    *scopeFound = scope != nullptr;
    if (!scope || !ScriptObjects.elementCell) return nullptr;
    const RValue* arguments = ExistingCell(scope, 0);
    if (!arguments || arguments->Kind() != VALUE_OBJECT || !arguments->pObj) return nullptr;
    return ScriptObjects.elementCell(arguments->pObj, slot);
}

bool ReadArgument(const VMFrame* f, const Reference& r, RValue* out) {
    const int32_t slot = r.id & 0xff;
    const int32_t depth = r.id >> 8 & 0xff;
    if (depth == 0) {
        if (slot >= f->call->argumentCount) return false;
        return GetArrayElement(out, &VM_Arguments(f->call)[slot], static_cast<int32_t>(r.index));
    }
    bool scopeFound = false;
    RValue* cell = CapturedArgument(f, slot, depth, &scopeFound);
    return cell && GetArrayElement(out, cell, static_cast<int32_t>(r.index));
}

bool ReadVariable(VMFrame* f, Reference& r, RValue* out) {
    switch (r.target) {
        case -1: return GetVariableById(f->call->self, r.id, r.index, out);
        case -2: return GetVariableById(f->call->other, r.id, r.index, out);
        case -4: VariableAccess.notFound = true; return false;
        case -5: return GetGlobalVariable(r.id, r.index, out);
        case -6:
            return IsGlobalVarDeclared(r.id) ? GetGlobalVariable(r.id, r.index, out)
                                             : GetVariableById(f->call->self, r.id, r.index, out);
        case -7: return ReadLocal(f, r, out);
        case -8:
            // Writes through -8 never reach the locals, so a local slot that
            // holds nothing must not hide self's variable.
            if (ReadLocal(f, r, out) && out->Kind() != VALUE_UNSET) return true;
            *out = RValue::Unset();
            return GetVariableById(f->call->self, r.id, r.index, out);
        case -9:
            if (MembersOn() && r.index == static_cast<uint32_t>(ARRAY_INDEX_NONE)) {
                ReadMember(f, r, nullptr, out);
                return true;
            }
            if (r.container.Kind() == VALUE_OBJECT && r.container.pObj)
                return GetUserVariable(r.container.pObj, r.id, r.index, out);
            return false;
        case -10:
            if (r.container.IsArray()) return GetArrayElement(out, &r.container, ValueToInt32(&r.key));
            if (MembersOn()) {
                ReadMember(f, r, &r.key, out);
                return true;
            }
            return false;
        case -11: return ScopeChainGetVariable(r.id, r.index, out);
        case -12: return ReadScoped(f, r, out);
        case -13: return ReadArgument(f, r, out);
        case -14: return true;
        default: return GetVariableOfTarget(r.target, r.id, r.index, out);
    }
}

void ReportRead(VMFrame* f, const Reference& r, const RValue& v, bool ok) {
    const int32_t named = NamedTarget(f, r.target);
    // All and object or instance targets that designate no instance say so
    // before anything else.
    if (!ok && (r.target == -3 || r.target >= 0) && !ArrayErrorInfo.failed) {
        VMRuntimeError(f, "Unable to find any instance for object index '%d' name '%s'", r.target,
                       Object_GetName(r.target));
    } else if (v.Kind() == VALUE_UNSET && !ScriptObjects.on) {
        VMRuntimeError(f, "Variable %s.%s(%d, %d) not set before reading it.", GetTargetObjectName(named),
                       NameOf(f, r), r.id, static_cast<int32_t>(r.index));
    } else if (!ok && ArrayErrorInfo.failed) {
        VMRuntimeError(f, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                       ArrayErrorInfo.row, ArrayErrorInfo.column, ArrayErrorInfo.rowCount,
                       ArrayErrorInfo.elementCount, r.target, NameOf(f, r), r.id, static_cast<int32_t>(r.index));
    } else if (!ok && VariableAccess.notFound) {
        VMRuntimeError(f, "Unable to find any instance for object index '%d' name '%s'", r.target,
                       Object_GetName(r.target));
    } else if (!ok) {
        VMRuntimeError(f, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", named, NameOf(f, r), r.id,
                       static_cast<int32_t>(r.index));
    }
}

uint8_t* PushVariable(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    Reference r;
    sp = DecodeReference(w, op, sp, &r);
    RValue v = RValue::Unset();
    VariableAccess.notFound = false;
    ArrayErrorInfo.failed = false;
    // What a getter or a conversion run by the read stores has no receiving
    // object of the machine's; constant pushes run nothing.
    const VMContextScope context(nullptr);
    const bool ok = ReadVariable(f, r, &v);
    if (r.target == -4) v = RValue::Unset();
    ReportRead(f, r, v, ok);
    return VM_PushValue(sp, &v);
}

// The value a Pop stores, taken from an entry of the second type.
bool TakeStored(uint8_t* at, uint32_t type, RValue* out, bool int64Stays) {
    switch (type) {
        case VM_TYPE_DOUBLE: *out = RValue::Real(VM_Get<double>(at)); return true;
        case VM_TYPE_INT32: *out = RValue::Real(VM_Get<int32_t>(at)); return true;
        case VM_TYPE_INT64:
            *out = int64Stays ? RValue::Int64(VM_Get<int64_t>(at))
                              : RValue::Real(static_cast<double>(VM_Get<int64_t>(at)));
            return true;
        case VM_TYPE_BOOL: *out = RValue::Bool(VM_Get<int32_t>(at) != 0); return true;
        case VM_TYPE_VALUE: VM_TakeValue(at, out); return true;
        case VM_TYPE_STRING: VM_StringValue(out, VM_Get<RefString*>(at)); return true;
        default: return false;
    }
}

// -13: the cell a read would read. A missing scope is an error of its own,
// and a frame without a locals object has no scope at any depth, its own
// arguments included; a scope without that argument fails the write. A call
// whose locals object would have no slots is given none (localsSupplied 0):
// its arguments still have their scope.
bool WriteArgument(VMFrame* f, const Reference& r, const RValue* value) {
    const int32_t slot = r.id & 0xff;
    const int32_t depth = r.id >> 8 & 0xff;
    bool scopeFound = f->locals != nullptr || (depth == 0 && f->call->localsSupplied == 0);
    RValue* cell = nullptr;
    if (depth == 0) {
        if (slot < f->call->argumentCount) cell = &VM_Arguments(f->call)[slot];
    } else if (scopeFound) {
        cell = CapturedArgument(f, slot, depth, &scopeFound);
    }
    if (!scopeFound) {
        VMRuntimeError(f, "Unable to find any instance for argument scope '%d / %d'", slot, depth);
        return true;
    }
    if (!cell) return false;
    SetValueAtIndex(cell, value, static_cast<int32_t>(r.index));
    return true;
}

// Writes by the reference's target; false when the write failed.
bool WriteVariable(VMFrame* f, Reference& r, const RValue* value) {
    switch (r.target) {
        case -1: return SetVariableById(f->call->self, r.id, r.index, value);
        case -2: return SetVariableById(f->call->other, r.id, r.index, value);
        case -5: SetGlobalVariable(r.id, r.index, value); return true;
        case -6:
        case -8:
            if (IsGlobalVarDeclared(r.id)) {
                SetGlobalVariable(r.id, r.index, value);
                return true;
            }
            return SetVariableById(f->call->self, r.id, r.index, value);
        case -7:
            if (f->locals) SetUserVariable(f->locals, r.id, r.index, value);
            return true;
        case -12: {
            if (!f->locals) return true;
            ZKObjectBase* holder = ScopeHolding(f, r.id - kUserBase);
            return holder && SetUserVariable(holder, r.id, r.index, value);
        }
        case -9:
            if (MembersOn() && ScriptObjects.putMember && r.index == static_cast<uint32_t>(ARRAY_INDEX_NONE)) {
                RValue object;
                const RValue name = MemberName(r);
                if (ContainerObject(f, r, &object)) ScriptObjects.putMember(&object, &name, value);
                return true;
            }
            if (r.container.Kind() == VALUE_OBJECT && r.container.pObj)
                SetUserVariable(r.container.pObj, r.id, r.index, value);
            return true;
        case -10:
            if (r.container.IsArray()) {
                SetArrayElement(&r.container, value, ValueToInt32(&r.key));
                return true;
            }
            if (MembersOn() && ScriptObjects.putMember) {
                if (r.container.Kind() == VALUE_OBJECT && r.container.pObj) {
                    ScriptObjects.putMember(&r.container, &r.key, value);
                } else if (!VMState.ignoreBadRefs) {
                    ThrowUnresolved(f, r, false, true);
                }
                return true;
            }
            VMRuntimeError(f, "Variable %s[%s](%d, %d) cannot be resolved.", GetTargetObjectName(-10),
                           NameOf(f, r), r.id, static_cast<int32_t>(r.index));
            return true;
        case -11: ScopeChainSetVariable(r.id, r.index, value); return true;
        case -13: return WriteArgument(f, r, value);
        default:
            // Object indices and instance ids report a missing instance themselves.
            SetVariableOfTarget(r.target, r.id, r.index, value);
            return true;
    }
}

// The object a write of the reference stores into, for the collector's
// context stack; null where no one object receives it (arguments, object
// and instance targets, the scope chain, which names its own).
ZKObjectBase* WrittenObject(const VMFrame* f, const Reference& r) {
    switch (r.target) {
        case -1: return reinterpret_cast<ZKObjectBase*>(f->call->self);
        case -2: return reinterpret_cast<ZKObjectBase*>(f->call->other);
        case -5: return g_pGlobal;
        case -6:
        case -8: return IsGlobalVarDeclared(r.id) ? g_pGlobal : reinterpret_cast<ZKObjectBase*>(f->call->self);
        case -7: return f->locals;
        case -12: {
            // The object of the scope chain the write goes to.
            ZKObjectBase* holder = f->locals ? ScopeHolding(f, r.id - kUserBase) : nullptr;
            return holder ? holder : f->locals;
        }
        default: return nullptr;
    }
}

void StoreValue(VMFrame* f, Reference& r, RValue* value, uint32_t ref) {
    if (ref & VM_REF_CLEAR_FLAG) value->flags &= ~2u;
    if (r.target == -3 || r.target == -4 || r.target < -13) {
        VMRuntimeError(f, "Pop :: Execution Error - Variable references invalid object (%d).%s", r.target,
                       NameOf(f, r));
        return;
    }
    if (ScriptObjects.on && value->Kind() == VALUE_UNSET) {
        // A ReferenceError a script's try can catch; nothing is stored.
        char text[512];
        std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value", NameOf(f, r));
        if (ScriptObjects.throwError) {
            ScriptObjects.throwError(true, text);
        } else {
            VMRuntimeError(f, "%s", text);
        }
        return;
    }
    ArrayErrorInfo.failed = false;
    bool ok = false;
    {
        // Member writes go through the object runtime, which pushes the
        // object it writes once it has one (a converted container's too).
        const bool pushes = r.target != -9 && r.target != -10;
        const VMContextScope context(pushes && ScriptObjects.on ? WrittenObject(f, r) : nullptr, pushes);
        ok = WriteVariable(f, r, value);
    }
    if (ArrayErrorInfo.failed) {
        VMRuntimeError(f, "Pop :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
                       ArrayErrorInfo.row, ArrayErrorInfo.column, ArrayErrorInfo.rowCount,
                       ArrayErrorInfo.elementCount, r.target, NameOf(f, r), r.id, static_cast<int32_t>(r.index));
    } else if (!ok) {
        VMRuntimeError(f, "Pop :: Execution Error - Variable set failed %s - read only variable?", NameOf(f, r));
    }
}

// A variable whose flags word allows it (bit 1) becomes undefined.
bool DeleteSlot(ZKObjectBase* o, int32_t id) {
    RValue* cell = o->LocateSlot(id - kUserBase);
    if (!cell || !(cell->flags & 2u)) return false;
    cell->ReleaseAndClear();
    return true;
}

// A delete request: the outcome is pushed as a bool value.
bool DeleteVariable(VMFrame* f, const Reference& r) {
    if (r.target == -11) return ScopeChainDeleteVariable(r.id, r.index);
    if ((r.target == -9 || r.target == -10) && MembersOn() && ScriptObjects.deleteMember) {
        if (r.container.Kind() == VALUE_UNSET) {
            ScriptObjects.throwError(true, "Cannot find variable to delete");
            return false;
        }
        RValue object;
        if (!ContainerObject(f, r, &object)) return false;
        bool deleted = false;
        const RValue name = r.target == -9 ? MemberName(r) : RValue();
        ScriptObjects.deleteMember(&object, r.target == -9 ? &name : &r.key, &deleted);
        return deleted;
    }
    if (r.target == -7 && f->locals && f->locals->m_SlotCount > 0) return DeleteSlot(f->locals, r.id);
    if (r.target == -12) {
        ZKObjectBase* holder = ScopeHolding(f, r.id - kUserBase);
        return holder && DeleteSlot(holder, r.id);
    }
    return false;
}

// A copy of the value entry at from into to, by the value copy rule.
void CopyValueEntry(uint8_t* to, const uint8_t* from) {
    RValue original;
    VM_TakeValue(from, &original);
    RValue copy(original);
    VM_PutValue(to, &copy);
    original.SetCleared();
}

void CopyEntry(uint8_t* to, const uint8_t* from, uint32_t type) {
    if (type == VM_TYPE_VALUE) {
        CopyValueEntry(to, from);
        return;
    }
    std::memmove(to, from, static_cast<size_t>(VM_StackBytes(type)));
    if (type == VM_TYPE_STRING)
        if (RefString* s = VM_Get<RefString*>(to)) ++s->m_RefCount;
}

}  // namespace

uint8_t* VM_Push(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    switch (VM_Type1(w)) {
        case VM_TYPE_DOUBLE:
        case VM_TYPE_INT64:
            sp -= 8;
            std::memcpy(sp, op, 8);
            return sp;
        case VM_TYPE_FLOAT:
        case VM_TYPE_INT32:
        case VM_TYPE_BOOL:
            sp -= 4;
            std::memcpy(sp, op, 4);
            return sp;
        case VM_TYPE_STRING: {
            const auto index = static_cast<int32_t>(VM_ReadWord(op));
            sp -= 8;
            VM_Set(sp, VM_NewString(VMTables.stringText(index)));
            return sp;
        }
        case VM_TYPE_DEBUGSTRING:
            // No remote debugger supplies its string table: a string with no text.
            sp -= 8;
            VM_Set<RefString*>(sp, nullptr);
            return sp;
        case VM_TYPE_SHORT:
            return VM_PushShort(w, sp, op, f);
        case VM_TYPE_VALUE:
            return PushVariable(w, sp, op, f);
        default:
            return sp;
    }
}

uint8_t* VM_PushLocal(uint32_t, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    const int32_t id = static_cast<int32_t>(VM_ReadWord(op) & VM_REF_ID_MASK);
    RValue v = RValue::Unset();
    if (f->locals) {
        if (RValue* cell = f->locals->LocateSlot(id - kUserBase)) v = *cell;
    }
    if (v.kind == VALUE_UNSET) {
        const char* name = GetVariableOrBuiltinName(CodeName(f), -7, id);
        VMRuntimeError(f, "local variable %s(%d, %d) not set before reading it.", name ? name : "<unknown>", id,
                       ARRAY_INDEX_NONE);
    }
    return VM_PushValue(sp, &v);
}

uint8_t* VM_PushGlobal(uint32_t, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    const int32_t id = static_cast<int32_t>(VM_ReadWord(op) & VM_REF_ID_MASK);
    RValue v = RValue::Unset();
    GetGlobalVariable(id, ARRAY_INDEX_NONE, &v);
    if (v.kind == VALUE_UNSET) {
        const char* name = GetVariableOrBuiltinName(CodeName(f), -5, id);
        VMRuntimeError(f, "global variable name '%s' index (%d) not set before reading it.", name ? name : "<unknown>",
                       id);
    }
    return VM_PushValue(sp, &v);
}

uint8_t* VM_PushBuiltin(uint32_t, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    const int32_t index = static_cast<int32_t>(VM_ReadWord(op) & VM_REF_ID_MASK);
    RValue v = RValue::Real(0);
    if (index < BuiltinVariableCount()) {
        // The read has no instance: an instance variable's getter would read
        // through a null one, so such a read keeps the zeroed entry.
        if (BuiltinVariable_ReadsWithoutInstance(index)) GetBuiltinVariable(index)->getter(nullptr, ARRAY_INDEX_NONE, &v);
    } else {
        VMRuntimeError(f, "DoPushBuiltin :: variable index is out of range %d max is %d", index,
                       BuiltinVariableCount());
    }
    return VM_PushValue(sp, &v);
}

uint8_t* VM_PushShort(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame*) {
    sp -= 4;
    VM_Set<int32_t>(sp, VM_Immediate(w));
    return sp;
}

uint8_t* VM_Pop(uint32_t w, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    const uint32_t t1 = VM_Type1(w);
    const uint32_t t2 = VM_Type2(w);
    if (t1 == VM_TYPE_SHORT) {
        // A rotation: the top s bytes go n bytes up, the n bytes above them move down.
        const int32_t s = t2 <= VM_TYPE_STRING ? VM_StackBytes(t2) : 0;
        const int32_t n = 4 * static_cast<int8_t>(w & 0xff);
        const int32_t m = 4 * static_cast<int8_t>((w >> 8) & 0xff);
        std::rotate(sp, sp + s, sp + s + n);
        return sp + m;
    }
    const uint32_t ref = VM_ReadWord(op);
    Reference r;
    RValue value;
    if (t1 == VM_TYPE_INT32) {
        if (!TakeStored(sp, t2, &value, false) || t2 == VM_TYPE_FLOAT) {
            VMRuntimeError(f, "Pop :: Execution Engine");
            return sp;
        }
        sp += VM_StackBytes(t2);
        sp = DecodeReference(w, op, sp, &r);
        StoreValue(f, r, &value, ref);
        return sp;
    }
    if (t1 != VM_TYPE_VALUE) {
        VMRuntimeError(f, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    sp = DecodeReference(w, op, sp, &r);
    if (t2 == VM_TYPE_DELETE) {
        RValue outcome = RValue::Bool(DeleteVariable(f, r));
        return VM_PushValue(sp, &outcome);
    }
    if (t2 == VM_TYPE_DECLARE) {
        if (r.target == -12 && r.id != kUserBase && f->locals) {
            RValue undefined;
            SetUserVariable(f->locals, r.id, ARRAY_INDEX_NONE, &undefined);
        }
        return sp;
    }
    if (t2 == VM_TYPE_FLOAT || !TakeStored(sp, t2, &value, true)) {
        VMRuntimeError(f, "Pop :: Execution Engine");
        return sp;
    }
    sp += VM_StackBytes(t2);
    StoreValue(f, r, &value, ref);
    return sp;
}

uint8_t* VM_PopToLocal(uint32_t, uint8_t* sp, const uint8_t* op, VMFrame* f) {
    const uint32_t ref = VM_ReadWord(op);
    uint32_t index = ARRAY_INDEX_NONE;
    if (!(ref & VM_REF_NO_INDEX)) {
        index = static_cast<uint32_t>(VM_Get<int32_t>(sp));
        sp += 4;
    }
    if (!(ref & VM_REF_TARGET_IMMEDIATE)) sp += 4;
    RValue value;
    VM_TakeValue(sp, &value);
    if (f->locals) {
        const VMContextScope context(f->locals);
        SetUserVariable(f->locals, static_cast<int32_t>(ref & VM_REF_ID_MASK), index, &value);
    }
    return sp + 16;
}

uint8_t* VM_Dup(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame*) {
    const uint32_t type = VM_TypeByte(w);
    const int32_t imm = static_cast<int32_t>(w & 0xffff);
    if (((w >> 8) & 0x7f) == 0) {
        if (type > VM_TYPE_STRING) return sp;
        const int32_t e = VM_StackBytes(type);
        const int32_t n = imm & 0x7fff;
        if (imm & 0x8000) {
            sp -= e;
            CopyEntry(sp, sp + e + n * e, type);
            return sp;
        }
        uint8_t* from = sp;
        sp -= (n + 1) * e;
        for (int32_t i = 0; i <= n; ++i) CopyEntry(sp + i * e, from + i * e, type);
        return sp;
    }
    if (type == VM_TYPE_VALUE) {
        const int32_t moved = 16 * ((imm >> 4) & 0xf);
        const int32_t over = 16 * (imm & 0xf);
        std::rotate(sp, sp + moved, sp + moved + over);
    } else if (type <= VM_TYPE_STRING) {
        RuntimeError("Argument type %d currently unhandled by DoDup swap mode", static_cast<int32_t>(type));
    }
    return sp;
}

uint8_t* VM_PopNullOrBreak(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) {
    if (VM_IsBreak(w)) {
        if (VM_Immediate(w) == -1) {
            const int32_t index = VM_Get<int32_t>(sp);
            if (index < 0) {
                VMRuntimeError(f, "Array index must be positive");
            } else if (index >= ARRAY_INDEX_ROW_LENGTH) {
                VMRuntimeError(f, "Array index must be < %d", ARRAY_INDEX_ROW_LENGTH);
            }
        }
        return sp;
    }
    const uint32_t type = VM_Type1(w);
    if (type > VM_TYPE_STRING) return sp;
    if (type == VM_TYPE_VALUE && ScriptObjects.on && ScriptObjects.throwError) {
        RValue v;
        VM_TakeValue(sp, &v);
        if (v.Kind() == VALUE_UNSET) ScriptObjects.throwError(true, "DoPopNull : Could not find variable");
        return sp + 16;
    }
    VM_DropEntry(sp, type);
    return sp + VM_StackBytes(type);
}

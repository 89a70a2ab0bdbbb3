#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/runtime/object_base.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_pool.h"
#include "tests/common/error_recording.h"

namespace {

using ObjectTest = RecordErrorsTest;

TEST_F(ObjectTest, SlotTableGrowsByHalfWhenFull) {
    std::vector<ZKObjectBase*> made;
    const bool fresh = ObjectSlotTable().capacity == 0;
    made.push_back(ZKObjectBase::Alloc(0, VALUE_UNSET, false));
    for (int growth = 0; growth < 2; ++growth) {
        const int32_t capacity = ObjectSlotTable().capacity;
        while (ObjectSlotTable().liveCount < capacity) {
            made.push_back(ZKObjectBase::Alloc(0, VALUE_UNSET, false));
        }
        EXPECT_EQ(ObjectSlotTable().capacity, capacity);
        made.push_back(ZKObjectBase::Alloc(0, VALUE_UNSET, false));
        EXPECT_EQ(ObjectSlotTable().capacity, capacity * 3 / 2);
        if (fresh) {
            EXPECT_EQ(ObjectSlotTable().capacity, growth == 0 ? 192 : 288);
        }
    }
    for (ZKObjectBase* o : made) EXPECT_EQ(ObjectSlotTable_Get(o->m_SlotTableIndex), o);
    for (ZKObjectBase* o : made) ZKObjectBase::Release(o);
    ZKObjectBase::FreePool();
}

TEST_F(ObjectTest, ReleasedEntryBelowTheHintIsReusedFirst) {
    std::vector<ZKObjectBase*> made;
    for (int i = 0; i < 50; ++i) made.push_back(ZKObjectBase::Alloc(0, VALUE_UNSET, false));
    ZKObjectBase* low = made[5];
    const int32_t entry = low->m_SlotTableIndex;
    ZKObjectBase::Release(low);
    EXPECT_EQ(ObjectSlotTable_Get(entry), nullptr);
    EXPECT_EQ(ObjectSlotTable().hint, entry);
    ZKObjectBase* next = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    EXPECT_EQ(next, low);                      // the pooled object comes back ...
    EXPECT_EQ(next->m_SlotTableIndex, entry);  // ... into the freed entry
    for (ZKObjectBase* o : made) ZKObjectBase::Release(o);
    ZKObjectBase::FreePool();
}

// A structure released whole (as a collection releases it) is made again
// from the pools alone: each released object's emptied variable map is kept
// while the object waits in the object pool, past the few kept without them.
TEST_F(ObjectTest, ReleasedObjectsKeepTheirVariableMapsForTheNextOnes) {
    constexpr int kObjects = 3000;
    ZKObjectBase::FreePool();
    // New objects take the maps kept without objects first.
    const int32_t left = std::max(ZKObjectBase::MapPoolCount() - kObjects, 0);
    std::vector<ZKObjectBase*> made;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kObjects; ++i) {
            made.push_back(ZKObjectBase::Alloc(0, VALUE_UNSET, false));
            made.back()->GetOrCreateVar(i % 5);
        }
        EXPECT_EQ(ZKObjectBase::MapPoolCount(), left);
        for (ZKObjectBase* o : made) ZKObjectBase::Release(o);
        made.clear();
        EXPECT_EQ(ZKObjectBase::MapPoolCount(), left + kObjects);
    }
    ZKObjectBase::FreePool();
    EXPECT_LE(ZKObjectBase::MapPoolCount(), 1024);
}

TEST_F(ObjectTest, VariablesAreMadeOnFirstUse) {
    ZKObjectBase* o = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    RValue* cell = o->GetOrCreateVar(3);
    EXPECT_EQ(cell->kind, VALUE_UNSET);
    ASSERT_NE(o->m_VarMap, nullptr);
    EXPECT_EQ(o->m_VarMap->Count(), 1);
    EXPECT_EQ(o->m_VarMap->Capacity(), 8);
    EXPECT_EQ(o->GetOrCreateVar(3), cell);
    for (int slot = 10; slot < 15; ++slot) o->FindOrAllocVar(slot);  // the sixth variable
    EXPECT_EQ(o->m_VarMap->Capacity(), 16);
    *cell = RValue::Text("kept");
    EXPECT_STREQ(o->GetOrCreateVar(3)->pString->Text(), "kept");
    const int32_t used = GetValuePool().UsedCount();
    ZKObjectBase::Release(o);
#if !defined(VT_MM_PASSTHROUGH)
    EXPECT_EQ(GetValuePool().UsedCount(), used - 6);  // its six cells go back to the pool
#else
    (void)used;
#endif
    // A cell given back and made again starts with payload and flags 0.
    ZKObjectBase* p = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    for (int slot = 0; slot < 3; ++slot) {
        const RValue* made = p->GetOrCreateVar(slot);
        EXPECT_EQ(made->v64, 0) << slot;
        EXPECT_EQ(made->flags, 0u) << slot;
    }
    ZKObjectBase::Release(p);
    ZKObjectBase::FreePool();
}

TEST_F(ObjectTest, FirstCellMakesOnePage) {
#if defined(VT_MM_PASSTHROUGH)
    GTEST_SKIP() << "cells are separate heap blocks in the passthrough build";
#else
    ValuePool& pool = GetValuePool();
    if (pool.PageCount() != 0) GTEST_SKIP() << "the pool already has pages in this process";
    ZKObjectBase* o = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    o->GetOrCreateVar(0);
    EXPECT_EQ(pool.PageCount(), 1);
    EXPECT_EQ(pool.FreeCount(), 65534);
    ZKObjectBase::Release(o);
    EXPECT_EQ(pool.FreeCount(), 65535);
    RValue foreign;
    pool.FreeCell(&foreign);  // not from the pool: ignored
    EXPECT_EQ(pool.FreeCount(), 65535);
    ZKObjectBase::FreePool();
#endif
}

TEST_F(ObjectTest, NamedPropertiesAndExtensibility) {
    ZKObjectBase* o = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    o->AddReal("speed", 4.5, 7);
    o->AddString("name", "zed", 0);
    o->AddBool("alive", true, 0);
    EXPECT_TRUE(o->HasVar("speed"));
    EXPECT_FALSE(o->HasVar("missing"));
    EXPECT_EQ(o->FindVarByName("speed")->val, 4.5);
    EXPECT_EQ(o->FindVarByName("speed")->flags, 7u);
    EXPECT_STREQ(o->FindVarByName("name")->pString->Text(), "zed");
    // A property set from its own text keeps the text.
    o->AddValue("name", o->FindVarByName("name"), 0);
    EXPECT_STREQ(o->FindVarByName("name")->pString->Text(), "zed");

    ZKObjectBase* copy = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    ZKObjectBase::CopyVarMap(copy, o);
    EXPECT_EQ(copy->m_VarMap->Count(), 3);
    EXPECT_EQ(copy->FindVarByName("name")->pString, o->FindVarByName("name")->pString);
    EXPECT_EQ(o->FindVarByName("name")->pString->m_RefCount, 2);
    EXPECT_EQ(copy->FindVarByName("speed")->flags, 7u);  // flags are copied too
    EXPECT_EQ(o->FindVarByName("alive")->kind, VALUE_BOOL);
    EXPECT_EQ(o->FindVarByName("alive")->val, 1.0);
    // A copied value takes the given property flags, not the source's.
    o->AddValue("pace", o->FindVarByName("speed"), 2);
    EXPECT_EQ(o->FindVarByName("pace")->val, 4.5);
    EXPECT_EQ(o->FindVarByName("pace")->flags, 2u);
    // Each kind of property replaces what the cell held.
    RefString* name = o->FindVarByName("name")->pString;
    o->AddNull("name", 1);
    EXPECT_EQ(o->FindVarByName("name")->kind, VALUE_NULL);
    EXPECT_EQ(o->FindVarByName("name")->flags, 1u);
    EXPECT_EQ(name->m_RefCount, 1);  // the copy's reference is left
    o->AddInt64("big", int64_t{1} << 40, 0);
    EXPECT_EQ(o->FindVarByName("big")->kind, VALUE_INT64);
    EXPECT_EQ(o->FindVarByName("big")->v64, int64_t{1} << 40);
    int where = 0;
    o->AddPtr("where", &where, 0);
    EXPECT_EQ(o->FindVarByName("where")->kind, VALUE_PTR);
    EXPECT_EQ(o->FindVarByName("where")->ptr, &where);
    o->AddObject("other", copy, 0);
    EXPECT_EQ(o->FindVarByName("other")->kind, VALUE_OBJECT);
    EXPECT_EQ(o->FindVarByName("other")->pObj, copy);
    o->AddInt("count", 3, 0);
    EXPECT_EQ(o->FindVarByName("count")->kind, VALUE_REAL);
    // A cell made by a read, still unset, is no variable yet.
    o->GetOrCreateVarByName("later");
    EXPECT_FALSE(o->HasVar("later"));

    o->m_Flags &= ~OBJECT_FLAG_EXTENSIBLE;
    o->AddReal("extra", 1, 0);
    o->AddValue("more", o->FindVarByName("speed"), 0);
    EXPECT_FALSE(o->HasVar("extra"));
    EXPECT_FALSE(o->HasVar("more"));
    ZKObjectBase::Release(o);
    ZKObjectBase::Release(copy);
    ZKObjectBase::FreePool();
}

int g_disposeCalls = 0;
bool g_disposeSawVariables = false;
void CountDispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    ++g_disposeCalls;
    g_disposeSawVariables = reinterpret_cast<ZKObjectBase*>(self)->HasVar("speed");
}

TEST_F(ObjectTest, ReleaseRunsDisposeOnceAndPoolsTheObject) {
    ZKObjectBase* o = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    o->AddReal("speed", 1, 0);
    RValue method;
    MakeScriptRefValue(&method);
    static_cast<CScriptRef*>(method.pObj)->m_Builtin = CountDispose;
    o->AddValue("dispose", &method, 0);

    const int32_t pooled = ZKObjectBase::PoolCount();
    const int32_t live = ObjectSlotTable().liveCount;
    g_disposeCalls = 0;
    ZKObjectBase::Release(o);
    ZKObjectBase::Release(o);  // a second release does nothing
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_TRUE(g_disposeSawVariables);
    EXPECT_EQ(ZKObjectBase::PoolCount(), pooled + 1);
    EXPECT_EQ(ObjectSlotTable().liveCount, live - 1);
    EXPECT_EQ(o->m_VarMap, nullptr);

    // An object that keeps its variables in a slot array is not asked.
    ZKObjectBase* slotted = ZKObjectBase::Alloc(1, VALUE_UNDEFINED, true);
    slotted->AddValue("dispose", &method, 0);
    ZKObjectBase::Release(slotted);
    EXPECT_EQ(g_disposeCalls, 1);

    // A script reference is deleted, not pooled.
    ZKObjectBase::Release(method.pObj);
    EXPECT_EQ(ZKObjectBase::PoolCount(), pooled + 1);
    EXPECT_EQ(ObjectSlotTable().liveCount, live - 2);
    ZKObjectBase::FreePool();
}

TEST_F(ObjectTest, InstancesAndDeletedObjectsKeepTheTableConsistent) {
    auto* instanceLike = new ZKObjectBase(0, VALUE_UNSET);
    instanceLike->m_ObjectKind = OBJECT_KIND_INSTANCE;
    const int32_t entry = instanceLike->m_SlotTableIndex;
    ZKObjectBase::Release(instanceLike);  // left to its own deletion
    EXPECT_EQ(ObjectSlotTable_Get(entry), instanceLike);
    const int32_t live = ObjectSlotTable().liveCount;
    delete instanceLike;
    EXPECT_EQ(ObjectSlotTable_Get(entry), nullptr);
    EXPECT_EQ(ObjectSlotTable().liveCount, live - 1);
}

TEST_F(ObjectTest, ObjectValuesAndLocals) {
    RValue v;
    MakeObjectValue(&v);
    ASSERT_EQ(v.kind, VALUE_OBJECT);
    EXPECT_EQ(v.pObj->m_ObjectKind, OBJECT_KIND_PLAIN);
    EXPECT_EQ(v.pObj->m_InitialKind, VALUE_UNSET);
    const RValue copy(v);  // objects are not reference counted
    EXPECT_EQ(copy.pObj, v.pObj);
    ZKObjectBase* locals = CreateLocalsObject(4);
    EXPECT_STREQ(locals->m_ClassName, "Locals");
    EXPECT_EQ(locals->m_SlotCount, 4);
    ASSERT_NE(locals->m_Slots, nullptr);  // reached by slot, without the map
    EXPECT_EQ(locals->m_Slots[3].Kind(), VALUE_UNSET);
    ZKObjectBase::Release(locals);
    ZKObjectBase::Release(v.pObj);
    ZKObjectBase::FreePool();
}

TEST_F(ObjectTest, SlotArrayObjectsStoreVariablesInPlace) {
    ZKObjectBase* o = ZKObjectBase::Alloc(2, VALUE_UNDEFINED, true);
    ASSERT_NE(o->m_Slots, nullptr);
    EXPECT_EQ(o->m_SlotCapacity, 2);
    o->AddInt("a", 3, 0);
    o->AddInt("b", 4, 0);
    o->AddInt("c", 5, 0);  // grows the slot array as far as the name's slot
    EXPECT_EQ(o->FindVarByName("c")->val, 5.0);
    EXPECT_EQ(o->m_VarMap, nullptr);
    ZKObjectBase::Release(o);

    // Taken again from the pool, or made new, an object's cells start with
    // the kind asked for.
    ZKObjectBase* reused = ZKObjectBase::Alloc(3, VALUE_UNSET, true);
    EXPECT_EQ(reused, o);
    ZKObjectBase::FreePool();
    ZKObjectBase* fresh = ZKObjectBase::Alloc(3, VALUE_UNSET, true);
    for (ZKObjectBase* made : {reused, fresh}) {
        ASSERT_NE(made->m_Slots, nullptr);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(made->m_Slots[i].kind, VALUE_UNSET) << i;
        ZKObjectBase::Release(made);
    }
    ZKObjectBase::FreePool();

    // An object kept in its variable map comes back from the pool without
    // the prototype and class name it had, making cells of the new kind.
    ZKObjectBase* proto = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    ZKObjectBase* first = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    first->m_Prototype = proto;
    first->m_ClassName = "Array";
    ZKObjectBase::Release(first);
    ZKObjectBase* again = ZKObjectBase::Alloc(0, VALUE_UNDEFINED, false);
    ASSERT_EQ(again, first);
    EXPECT_EQ(again->m_Prototype, nullptr);
    EXPECT_EQ(again->m_ClassName, nullptr);
    EXPECT_EQ(again->GetOrCreateVar(0)->kind, VALUE_UNDEFINED);
    ZKObjectBase::Release(again);
    ZKObjectBase::Release(proto);
    ZKObjectBase::FreePool();
}

}  // namespace

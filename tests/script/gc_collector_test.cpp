#include <gtest/gtest.h>

#include <functional>

#include "engine/objrt/js_runtime.h"
#include "engine/objrt/objrt_install.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/scope_chain.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_priority.h"
#include "engine/support/ds_stack_queue.h"

namespace {

class CollectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        JS_SetRuntimeOn(true);
        g_pGlobal = New();
    }
    void TearDown() override {
        DS_FreeAll();
        JS_SetRuntimeOn(false);
        ZKObjectBase::Release(g_pGlobal);
        g_pGlobal = nullptr;
    }

    static ZKObjectBase* New() { return ZKObjectBase::Alloc(0, VALUE_UNSET, false); }
    // Variable slot of o refers to target.
    static void Refer(ZKObjectBase* o, int32_t slot, ZKObjectBase* target) {
        RValue* cell = o->FindOrAllocVar(slot);
        cell->pObj = target;
        cell->kind = VALUE_OBJECT;
    }
    static bool Live(ZKObjectBase* o, int32_t entry) { return ObjectSlotTable_Get(entry) == o; }
};

int g_disposeCalls = 0;
void CountDispose(RValue&, CInstance*, CInstance*, int, RValue*) {
    ++g_disposeCalls;
}

TEST_F(CollectorTest, UnreachableObjectsAndCyclesAreReleased) {
    ZKObjectBase* kept = New();
    ZKObjectBase* a = New();
    ZKObjectBase* b = New();
    ZKObjectBase* lone = New();
    ZKObjectBase* chained = New();
    Refer(g_pGlobal, 0, kept);
    Refer(a, 0, b);  // a <-> b refer only to each other
    Refer(b, 0, a);
    Refer(lone, 1, chained);  // chained is held only by an unreachable object
    const int32_t ka = kept->m_SlotTableIndex, ea = a->m_SlotTableIndex, eb = b->m_SlotTableIndex,
                  el = lone->m_SlotTableIndex, ec = chained->m_SlotTableIndex;

    EXPECT_TRUE(GC_Collect(a));  // a query frees nothing
    EXPECT_FALSE(GC_Collect(kept));
    EXPECT_TRUE(Live(a, ea));

    EXPECT_FALSE(GC_Collect(nullptr));
    EXPECT_TRUE(Live(kept, ka));
    EXPECT_TRUE(Live(g_pGlobal, g_pGlobal->m_SlotTableIndex));
    for (int32_t entry : {ea, eb, el, ec}) EXPECT_EQ(ObjectSlotTable_Get(entry), nullptr);
    ZKObjectBase::Release(kept);
}

TEST_F(CollectorTest, ObjectsHeldByDsStructuresAndPrototypesSurvive) {
    ZKObjectBase* inGrid = New();
    ZKObjectBase* prototype = New();
    ZKObjectBase* viaPrototype = New();
    int32_t count = 0;
    const int32_t handle = DS_CreateGrid(2, 2);
    CDS_Grid* grid = DS_GetGridTable(&count)[handle];
    grid->m_Cells[3].pObj = inGrid;
    grid->m_Cells[3].kind = VALUE_OBJECT;
    inGrid->m_Prototype = prototype;
    Refer(prototype, 2, viaPrototype);

    EXPECT_FALSE(GC_Collect(inGrid));
    EXPECT_FALSE(GC_Collect(nullptr));
    for (ZKObjectBase* o : {inGrid, prototype, viaPrototype}) {
        EXPECT_TRUE(Live(o, o->m_SlotTableIndex));
    }
    grid->m_Cells[3].SetCleared();
    GC_Collect(nullptr);
    EXPECT_EQ(inGrid->m_SlotTableIndex, -1);  // released: back in the pool
}

// Every kind of ds structure keeps the objects it holds alive: a stack its
// elements, a queue every slot (a dequeued one too, until overwritten), a
// list its elements, a map its keys and values, a priority queue its values
// and priorities.
TEST_F(CollectorTest, EveryDsKindKeepsTheObjectsItHoldsAlive) {
    const auto object = [](ZKObjectBase* o) {
        RValue v;
        v.kind = VALUE_OBJECT;
        v.pObj = o;
        return v;
    };
    const RValue zero = RValue::Real(0);
    // Each structure is made first: a table may move its entries as it grows.
    const auto stack = [] { return Ds.stacks.Get(Ds.stacks.Store(new CDS_Stack())); };
    const auto queue = [] { return Ds.queues.Get(Ds.queues.Store(new CDS_Queue())); };
    const auto list = [] { return Ds.lists.Get(Ds.lists.Store(new CDS_List())); };
    const auto map = [] { return Ds.maps.Get(Ds.maps.Store(new CDS_Map())); };
    const auto priority = [] { return Ds.priorities.Get(Ds.priorities.Store(new CDS_Priority())); };
    struct Kind {
        const char* what;
        std::function<void(const RValue&)> hold;
    } kinds[] = {
        {"stack", [&](const RValue& v) { stack()->Push(&v); }},
        {"queue, a dequeued slot",
         [&](const RValue& v) {
             CDS_Queue* q = queue();
             q->Enqueue(&v);
             q->Enqueue(&zero);
             RValue out;
             q->Dequeue(&out);
             out.SetCleared();
         }},
        {"list", [&](const RValue& v) { list()->Add(&v); }},
        {"map key", [&](const RValue& v) { map()->Add(&v, &zero); }},
        {"map value", [&](const RValue& v) { map()->Add(&zero, &v); }},
        {"priority value", [&](const RValue& v) { priority()->Add(&v, &zero); }},
        {"priority", [&](const RValue& v) { priority()->Add(&zero, &v); }},
    };
    for (const Kind& k : kinds) {
        ZKObjectBase* held = New();
        RValue v = object(held);
        k.hold(v);
        v.SetCleared();
        EXPECT_FALSE(GC_Collect(held)) << k.what;
        EXPECT_FALSE(GC_Collect(nullptr)) << k.what;
        EXPECT_TRUE(Live(held, held->m_SlotTableIndex)) << k.what;
    }
}

TEST_F(CollectorTest, ScriptReferencesKeepTheirHeldValuesAlive) {
    auto* ref = new CScriptRef(0, VALUE_UNSET);
    ZKObjectBase* bound = New();
    ref->m_BoundSelf.pObj = bound;
    ref->m_BoundSelf.kind = VALUE_OBJECT;
    Refer(g_pGlobal, 1, ref);
    // An accessor pair held by an accessor value is reached like an object.
    ZKObjectBase* pair = New();
    RValue* cell = g_pGlobal->FindOrAllocVar(2);
    cell->pObj = pair;
    cell->kind = VALUE_ACCESSOR;
    const int32_t pairEntry = pair->m_SlotTableIndex;
    GC_Collect(nullptr);
    EXPECT_TRUE(Live(bound, bound->m_SlotTableIndex));
    EXPECT_TRUE(Live(pair, pairEntry));
    cell->SetCleared();
    ZKObjectBase::Release(pair);
    ZKObjectBase::Release(bound);
    ZKObjectBase::Release(ref);
}

TEST_F(CollectorTest, AnInstanceOnNoListIsReleasedButLeftToItsOwner) {
    // An instance that no room keeps, holding a plain object.
    ZKObjectBase instanceLike(0, VALUE_UNSET);
    instanceLike.m_ObjectKind = OBJECT_KIND_INSTANCE;
    ZKObjectBase* held = New();
    Refer(&instanceLike, 0, held);
    const int32_t entry = instanceLike.m_SlotTableIndex;
    const int32_t heldEntry = held->m_SlotTableIndex;
    EXPECT_TRUE(GC_Collect(&instanceLike));
    GC_Collect(nullptr);
    // It leaves the slot table and gives up what it held; the object itself
    // is still there for its owner to delete (this test's frame).
    EXPECT_FALSE(Live(&instanceLike, entry));
    EXPECT_EQ(instanceLike.m_SlotTableIndex, -1);
    EXPECT_TRUE(GC_Collect(&instanceLike));  // in no entry: unreachable
    EXPECT_FALSE(Live(held, heldEntry));
    EXPECT_EQ(instanceLike.FindOrAllocVar(0)->Kind(), VALUE_UNSET);

    // Game end leaves instances to their own deletion.
    ZKObjectBase another(0, VALUE_UNSET);
    another.m_ObjectKind = OBJECT_KIND_INSTANCE;
    const int32_t anotherEntry = another.m_SlotTableIndex;
    // Nor is any object's "dispose" method called then.
    ZKObjectBase* disposable = New();
    RValue method;
    MakeScriptRefValue(&method);
    static_cast<CScriptRef*>(method.pObj)->m_Builtin = CountDispose;
    disposable->AddValue("dispose", &method, 0);
    g_disposeCalls = 0;
    GC_FreeAll();
    EXPECT_EQ(g_disposeCalls, 0);
    EXPECT_TRUE(Live(&another, anotherEntry));
    EXPECT_EQ(g_pGlobal, nullptr);  // released with everything else
}

TEST_F(CollectorTest, FreeAllForgetsTheRuntimesObjectsAndTheScopeChain) {
    const CScriptObjects savedHooks = ScriptObjects;
    const CGCRoots savedRoots = GCRoots;
    JS_Install();
    JS_SetRuntimeOn(true);
    JSRuntime.objectPrototype = New();
    JSRuntime.functionPrototype = New();
    ScopeChain_Reset(g_pGlobal);
    ASSERT_EQ(ScopeChain_Count(), 1);
    GC_FreeAll();
    EXPECT_EQ(JSRuntime.objectPrototype, nullptr);
    EXPECT_EQ(JSRuntime.functionPrototype, nullptr);
    EXPECT_EQ(ScopeChain_Count(), 0);
    ScriptObjects = savedHooks;
    GCRoots = savedRoots;
}

TEST_F(CollectorTest, WithTheRuntimeOffNothingIsMarkedOrFreed) {
    JS_SetRuntimeOn(false);
    ZKObjectBase* lone = New();
    const int32_t entry = lone->m_SlotTableIndex;
    EXPECT_FALSE(GC_Collect(lone));
    EXPECT_FALSE(GC_Collect(nullptr));
    GC_FreeAll();
    EXPECT_TRUE(Live(lone, entry));
    ZKObjectBase::Release(lone);
}

}  // namespace

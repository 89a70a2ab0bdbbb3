// Stack and queue built-ins.
#include "engine/builtins/ds/ds_builtin_parts.h"
#include "engine/support/ds_stack_queue.h"

namespace {

// [stacks] --------------------------------------------------------------------

DS_BUILTIN(F_StackCreate) {
    // The table holds the new stack until F_StackDestroy takes it out again; scripts know it only
    // by this number.
    DsSetReal(result, Ds.stacks.Store(new CDS_Stack()));
}

DS_BUILTIN(F_StackDestroy) {
    // The check comes first so that Take runs only for a handle that names a stack. Take gives up
    // the pointer, and delete ends its life.
    if (DsCheck(Ds.stacks, args, 0)) delete Ds.stacks.Take(GetArgInt32(args, 0));
}

DS_BUILTIN(F_StackClear) {
    if (CDS_Stack* s = DsCheck(Ds.stacks, args, 0)) s->Clear();
}

DS_BUILTIN(F_StackCopy) {
    CDS_Stack* target = DsCheck(Ds.stacks, args, 0);
    if (!target) return;
    // Reached only with a good target, so a bad source handle leaves the target's contents in
    // place.
    if (const CDS_Stack* source = DsCheck(Ds.stacks, args, 1)) target->Copy(source);
}

DS_BUILTIN(F_StackSize) {
    if (const CDS_Stack* s = DsCheck(Ds.stacks, args, 0)) DsSetReal(result, s->Size());
}

DS_BUILTIN(F_StackEmpty) {
    // No default is set beforehand, so a bad handle leaves result untouched, unlike F_MapEmpty,
    // which starts from 0.
    if (const CDS_Stack* s = DsCheck(Ds.stacks, args, 0)) DsSetReal(result, s->Empty() ? 1 : 0);
}

DS_BUILTIN(F_StackPush) {
    // A handle without a value is reported as an error here, whereas F_QueueEnqueue quietly
    // accepts it.
    if (argc < 2) {
        DsMissing();
        return;
    }
    CDS_Stack* s = DsCheck(Ds.stacks, args, 0);
    // Values go on in argument order, so the last one ends on top: with the values 1, 2, 3 the
    // next pop gives 3. The test of s in the loop condition makes a bad handle push nothing.
    for (int i = 1; s && i < argc; ++i) s->Push(&args[i]);
}

DS_BUILTIN(F_StackPop) {
    // The stack writes the popped value straight into result, so removing and returning are one
    // step.
    if (CDS_Stack* s = DsCheck(Ds.stacks, args, 0)) s->Pop(&result);
}

DS_BUILTIN(F_StackTop) {
    const CDS_Stack* s = DsCheck(Ds.stacks, args, 0);
    // The value is copied and stays on the stack; a null from Top leaves result as it was.
    if (const RValue* top = s ? s->Top() : nullptr) result = *top;
}

DS_BUILTIN(F_StackWrite) {
    if (const CDS_Stack* s = DsCheck(Ds.stacks, args, 0)) DsSetText(result, s->Write());
}

DS_BUILTIN(F_StackRead) {
    CDS_Stack* s = DsCheck(Ds.stacks, args, 0);
    std::string why;
    // Read runs only for a good handle. When it refuses the text, the reason it puts in why goes
    // into the report.
    if (s && !s->Read(GetArgString(args, 1), DsLegacyFlag(argc, args), &why))
        DsTextRefused("ds_stack_read", "stack", why);
}

// [queues] --------------------------------------------------------------------

DS_BUILTIN(F_QueueCreate) {
    // Queues have a table of their own, so a queue and a stack may carry the same number without
    // referring to each other.
    DsSetReal(result, Ds.queues.Store(new CDS_Queue()));
}

DS_BUILTIN(F_QueueDestroy) {
    // As with stacks, the handle is checked before Take removes the queue and passes ownership to
    // delete.
    if (DsCheck(Ds.queues, args, 0)) delete Ds.queues.Take(GetArgInt32(args, 0));
}

DS_BUILTIN(F_QueueClear) {
    if (CDS_Queue* q = DsCheck(Ds.queues, args, 0)) q->Clear();
}

DS_BUILTIN(F_QueueCopy) {
    CDS_Queue* target = DsCheck(Ds.queues, args, 0);
    if (!target) return;
    // The target's contents are touched only once the source has been found too.
    if (const CDS_Queue* source = DsCheck(Ds.queues, args, 1)) target->Copy(source);
}

DS_BUILTIN(F_QueueSize) {
    if (const CDS_Queue* q = DsCheck(Ds.queues, args, 0)) DsSetReal(result, q->Size());
}

DS_BUILTIN(F_QueueEmpty) {
    if (const CDS_Queue* q = DsCheck(Ds.queues, args, 0)) DsSetReal(result, q->Empty() ? 1 : 0);
}

// With only the handle there is nothing to enqueue and nothing is checked.
DS_BUILTIN(F_QueueEnqueue) {
    if (argc < 2) return;
    CDS_Queue* q = DsCheck(Ds.queues, args, 0);
    // Values join in argument order, so with 1, 2, 3 on an empty queue, 1 is the first to leave.
    for (int i = 1; q && i < argc; ++i) q->Enqueue(&args[i]);
}

DS_BUILTIN(F_QueueDequeue) {
    // Removes the entry and returns it in one step, while F_QueueHead only looks at it.
    if (CDS_Queue* q = DsCheck(Ds.queues, args, 0)) q->Dequeue(&result);
}

DS_BUILTIN(F_QueueHead) {
    const CDS_Queue* q = DsCheck(Ds.queues, args, 0);
    if (const RValue* v = q ? q->Head() : nullptr) result = *v;
}

DS_BUILTIN(F_QueueTail) {
    const CDS_Queue* q = DsCheck(Ds.queues, args, 0);
    // Reads the end where F_QueueEnqueue adds, so after a successful call it shows the last
    // argument given.
    if (const RValue* v = q ? q->Tail() : nullptr) result = *v;
}

DS_BUILTIN(F_QueueWrite) {
    if (const CDS_Queue* q = DsCheck(Ds.queues, args, 0)) DsSetText(result, q->Write());
}

DS_BUILTIN(F_QueueRead) {
    CDS_Queue* q = DsCheck(Ds.queues, args, 0);
    std::string why;
    if (q && !q->Read(GetArgString(args, 1), DsLegacyFlag(argc, args), &why))
        DsTextRefused("ds_queue_read", "queue", why);
}

}  // namespace

// The count -1 stands for a variable number of arguments; it is used for push and enqueue, the two
// that loop up to argc. Both read built-ins are declared with two, though they also pass argc on
// so that a legacy flag can be found.
void RegisterDsStackQueueFunctions() {
    AddBuiltinFunction("ds_stack_create", F_StackCreate, 0, true);
    AddBuiltinFunction("ds_stack_destroy", F_StackDestroy, 1, true);
    AddBuiltinFunction("ds_stack_clear", F_StackClear, 1, true);
    AddBuiltinFunction("ds_stack_copy", F_StackCopy, 2, true);
    AddBuiltinFunction("ds_stack_size", F_StackSize, 1, true);
    AddBuiltinFunction("ds_stack_empty", F_StackEmpty, 1, true);
    AddBuiltinFunction("ds_stack_push", F_StackPush, -1, true);
    AddBuiltinFunction("ds_stack_pop", F_StackPop, 1, true);
    AddBuiltinFunction("ds_stack_top", F_StackTop, 1, true);
    AddBuiltinFunction("ds_stack_write", F_StackWrite, 1, true);
    AddBuiltinFunction("ds_stack_read", F_StackRead, 2, true);
    AddBuiltinFunction("ds_queue_create", F_QueueCreate, 0, true);
    AddBuiltinFunction("ds_queue_destroy", F_QueueDestroy, 1, true);
    AddBuiltinFunction("ds_queue_clear", F_QueueClear, 1, true);
    AddBuiltinFunction("ds_queue_copy", F_QueueCopy, 2, true);
    AddBuiltinFunction("ds_queue_size", F_QueueSize, 1, true);
    AddBuiltinFunction("ds_queue_empty", F_QueueEmpty, 1, true);
    AddBuiltinFunction("ds_queue_enqueue", F_QueueEnqueue, -1, true);
    AddBuiltinFunction("ds_queue_dequeue", F_QueueDequeue, 1, true);
    AddBuiltinFunction("ds_queue_head", F_QueueHead, 1, true);
    AddBuiltinFunction("ds_queue_tail", F_QueueTail, 1, true);
    AddBuiltinFunction("ds_queue_write", F_QueueWrite, 1, true);
    AddBuiltinFunction("ds_queue_read", F_QueueRead, 2, true);
}

#include <gtest/gtest.h>

#include <atomic>

#include "engine/runtime/mutex.h"

TEST(Mutex, RecursiveLockIsReleasedForOtherThreads) {
    Mutex m("TestMutex");
    ASSERT_TRUE(m.Lock());
    ASSERT_TRUE(m.Lock());
    m.Unlock();
    m.Unlock();

    struct Shared {
        Mutex* m;
        std::atomic<bool> got{false};
    } shared{&m};
    Thread t;
    ASSERT_TRUE(t.Start(
        [](Thread* self) {
            auto* s = static_cast<Shared*>(self->Data());
            s->m->Lock();
            s->got = true;
            s->m->Unlock();
        },
        &shared));
    t.Join();
    EXPECT_TRUE(shared.got);
}

TEST(Thread, BodyReturningAtOnceEndsNotRunning) {
    Thread t;
    ASSERT_TRUE(t.Start([](Thread*) {}, nullptr));
    t.Join();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Error(), 0);
}

TEST(Thread, StopFlagEndsAPollingBody) {
    Thread t;
    std::atomic<int> passes{0};
    ASSERT_TRUE(t.Start(
        [](Thread* self) {
            auto* n = static_cast<std::atomic<int>*>(self->Data());
            while (!self->StopRequested()) {
                ++*n;
                Thread_Sleep(1);
            }
        },
        &passes));
    while (passes.load() == 0) Thread_Sleep(1);
    EXPECT_TRUE(t.IsRunning());
    t.RequestStop();
    t.Join();
    EXPECT_FALSE(t.IsRunning());
}

/*
 * Checks the lock and thread wrappers with real threads. Each thread body is a captureless lambda
 * that gets its Thread record and reaches the test's own data through Data(), so that data must
 * stay alive until Join. Bodies that loop end only after RequestStop, which therefore has to come
 * before Join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>

#include "engine/runtime/mutex.h"

// Two locks need two unlocks before another thread can take the mutex; the main thread is waiting
// in Join by then and could not release a level left over.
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
    // The first pass has been seen and the body loops until told to stop, so the thread is surely
    // alive here.
    EXPECT_TRUE(t.IsRunning());
    t.RequestStop();
    t.Join();
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, FailedCreationLeavesTheRecordNotRunning) {
    // A default stack larger than the address space makes creation fail.
    pthread_attr_t saved, huge;
    ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
    ASSERT_EQ(pthread_attr_init(&huge), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&huge, size_t{1} << 47), 0);
    ASSERT_EQ(pthread_setattr_default_np(&huge), 0);
    Thread t;
    const bool started = t.Start([](Thread*) {}, nullptr);
    // The default is process-wide: it is put back before the checks, as the second Start below and
    // later tests need a normal stack size.
    pthread_setattr_default_np(&saved);
    pthread_attr_destroy(&huge);
    pthread_attr_destroy(&saved);
    EXPECT_FALSE(started);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_NE(t.Error(), 0);
    t.Join();  // nothing to wait for

    // The record is usable once the system can create threads again.
    ASSERT_TRUE(t.Start([](Thread*) {}, nullptr));
    t.Join();
    EXPECT_EQ(t.Error(), 0);
}

TEST(Thread, SecondStartBeforeJoinIsRefused) {
    Thread t;
    ASSERT_TRUE(t.Start(
        [](Thread* self) {
            while (!self->StopRequested()) Thread_Sleep(1);
        },
        nullptr));
    EXPECT_FALSE(t.Start([](Thread*) {}, nullptr));
    EXPECT_TRUE(t.IsRunning());
    t.RequestStop();
    t.Join();
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, SleepLastsAtLeastTheMillisecondsAsked) {
    // Whole seconds and the rest go to the system separately: 1500 ms is
    // one second and 500,000,000 nanoseconds, not an out-of-range count.
    for (int64_t ms : {1, 16, 1500}) {
        timespec before{}, after{};
        clock_gettime(CLOCK_MONOTONIC, &before);
        Thread_Sleep(ms);
        clock_gettime(CLOCK_MONOTONIC, &after);
        // The nanosecond difference may be negative; the sum evens it out: 1.9 s to 3.4 s gives
        // 2,000,000,000 - 500,000,000.
        const int64_t elapsed = (after.tv_sec - before.tv_sec) * 1000000000LL +
                                (after.tv_nsec - before.tv_nsec);
        // Only a lower bound holds, since the system may wake a thread late.
        EXPECT_GE(elapsed, ms * 1000000) << ms;
    }
}

// Named recursive mutexes and worker threads: the engine's only locking and
// threading primitives. The name documents what a lock guards; it is not stored.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

class Mutex {
public:
    Mutex();
    explicit Mutex(const char* name);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // True when the system lock succeeded. Recursive: each Lock needs its Unlock.
    // A mutex whose creation failed never locks: Lock answers false and
    // Unlock does nothing, instead of touching an uninitialised system mutex.
    bool Lock() { return m_created && pthread_mutex_lock(&m_mutex) == 0; }
    void Unlock() {
        if (m_created) pthread_mutex_unlock(&m_mutex);
    }

private:
    pthread_mutex_t m_mutex;
    bool m_created = false;
};

// Scoped lock for engine code that holds a Mutex for a block. It unlocks only
// what it locked, so a refused lock never releases another holder's count.
class MutexLock {
public:
    explicit MutexLock(Mutex& m) : m_mutex(m), m_locked(m.Lock()) {}
    ~MutexLock() {
        if (m_locked) m_mutex.Unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
    bool m_locked;
};

// Worker record. The owner creates it, starts it, and to stop it sets the stop
// flag under m_stopMutex, then joins. The body polls StopRequested() each pass.
class Thread {
public:
    using Body = void (*)(Thread* self);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs body(this) on a new thread. False (error code kept) when creation
    // fails, and false with EBUSY while a thread started earlier is not joined:
    // its handle would be lost and the thread would outlive its record.
    bool Start(Body body, void* data);
    void Join();

    void RequestStop();
    bool StopRequested();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    int Error() const { return m_error; }
    void* Data() const { return m_data; }
    // Guards the stop flag; owners also use it for progress shared with the body.
    Mutex& StopMutex() { return m_stopMutex; }

private:
    static void* Trampoline(void* arg);

    pthread_t m_handle{};
    int m_error = 0;
    bool m_stopRequested = false;
    std::atomic<bool> m_running{false};
    bool m_started = false;
    void* m_data = nullptr;
    Body m_body = nullptr;
    Mutex m_stopMutex{"TermMutex"};
};

// Sleeps the calling thread; 0 or less returns at once.
void Thread_Sleep(int64_t milliseconds);

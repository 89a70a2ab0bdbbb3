/*
 * Implements the recursive mutex, the worker thread and the sleep on top of pthreads. Start passes
 * the record itself to Trampoline, so it must outlive the body. Stopping is cooperative: the
 * destructor raises the flag, then blocks until the body returns.
 */
#include "engine/runtime/mutex.h"

#include <cerrno>
#include <ctime>

Mutex::Mutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    m_created = pthread_mutex_init(&m_mutex, &attr) == 0;
    pthread_mutexattr_destroy(&attr);
}

Mutex::Mutex(const char* /*name*/) : Mutex() {}

Mutex::~Mutex() {
    if (m_created) pthread_mutex_destroy(&m_mutex);
}

Thread::Thread() = default;

Thread::~Thread() {
    if (m_started) {
        RequestStop();
        Join();
    }
}

void* Thread::Trampoline(void* arg) {
    auto* self = static_cast<Thread*>(arg);
    self->m_body(self);
    self->m_running.store(false, std::memory_order_release);
    return nullptr;
}

bool Thread::Start(Body body, void* data) {
    if (m_started) {
        m_error = EBUSY;
        return false;
    }
    m_body = body;
    m_data = data;
    // Set before pthread_create: set afterwards, it could overwrite the false that a quickly
    // finished body has already stored.
    m_running.store(true, std::memory_order_release);
    m_error = pthread_create(&m_handle, nullptr, &Trampoline, this);
    if (m_error != 0) {
        m_running.store(false, std::memory_order_release);
        return false;
    }
    m_started = true;
    return true;
}

void Thread::Join() {
    if (!m_started) return;
    pthread_join(m_handle, nullptr);
    m_started = false;
}

void Thread::RequestStop() {
    MutexLock lock(m_stopMutex);
    m_stopRequested = true;
}

bool Thread::StopRequested() {
    MutexLock lock(m_stopMutex);
    return m_stopRequested;
}

void Thread_Sleep(int64_t milliseconds) {
    if (milliseconds <= 0) return;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(milliseconds / 1000);
    // The remainder keeps tv_nsec below one second: 1500 ms gives 1 s and 500000000 ns.
    ts.tv_nsec = static_cast<long>((milliseconds % 1000) * 1000000);
    // An interrupted nanosleep writes the unslept time back into ts, so the retry sleeps only the
    // rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

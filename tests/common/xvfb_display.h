// An X server for the tests that open a real window: the DISPLAY already
// set, else a private Xvfb started for the test's lifetime with one screen
// of the size given. Unavailable() says why there is none (the test then
// skips). Stop() ends a private server early (the display goes away under
// a window). With a window manager asked for, a private server also runs
// openbox (full screen and sizes then behave as on a desktop); without one
// installed, Unavailable() says so.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class ScopedXDisplay {
public:
    explicit ScopedXDisplay(int32_t screenWidth = 1280, int32_t screenHeight = 800,
                            bool windowManager = false);
    ~ScopedXDisplay();
    ScopedXDisplay(const ScopedXDisplay&) = delete;
    ScopedXDisplay& operator=(const ScopedXDisplay&) = delete;

    const std::string& Unavailable() const { return m_why; }
    // True when this object started the server (so Stop can end it).
    bool Private() const { return m_server > 0; }
    void Stop();

private:
    pid_t m_server = -1;
    pid_t m_manager = -1;
    std::string m_savedDisplay;
    bool m_hadDisplay = false;
    std::string m_why;
};

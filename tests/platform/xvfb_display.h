// An X server for the tests that open a real window: the DISPLAY already
// set, else a private Xvfb started for the test's lifetime. Unavailable()
// says why there is none (the test then skips).
#pragma once

#include <sys/types.h>

#include <string>

class ScopedXDisplay {
public:
    ScopedXDisplay();
    ~ScopedXDisplay();
    ScopedXDisplay(const ScopedXDisplay&) = delete;
    ScopedXDisplay& operator=(const ScopedXDisplay&) = delete;

    const std::string& Unavailable() const { return m_why; }

private:
    pid_t m_server = -1;
    std::string m_savedDisplay;
    bool m_hadDisplay = false;
    std::string m_why;
};

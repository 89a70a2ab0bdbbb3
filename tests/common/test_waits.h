// How long a test waits for something that must happen (an answer on a
// socket, a thread's end, a child's window) before it calls it lost. A test's
// outcome must not depend on how busy the machine is, so this is far beyond
// what any load makes a working system take: only a hang ever waits it out.
// A wait for something that must NOT happen stays short: its outcome does
// not change with the load.
#pragma once

#include <chrono>

inline constexpr std::chrono::seconds kTestPatience{300};

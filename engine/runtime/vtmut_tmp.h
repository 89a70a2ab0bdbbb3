/*
 * Tells whether the environment variable VTMUT equals n exactly; unset gives false.
 */
#pragma once
#include <cstdlib>
#include <cstring>
inline bool VTMUT(const char* n) {
    const char* e = std::getenv("VTMUT");
    return e && std::strcmp(e, n) == 0;
}

/*
 * Gives the numbering call an empty body, so making it changes nothing.
 */
#include "engine/script/gc_stub.h"

void GC_NumberGenerations() {}

/*
 * Defines the one hook table, with each entry starting out null.
 */
#include "engine/graphics/window_hooks.h"

CWindowHooks WindowHooks;

/*
 * Holds the one shared camera script object pointer, null at start.
 */
#include "engine/graphics/graphics_hooks.h"

ZKObjectBase* CameraScriptObject = nullptr;

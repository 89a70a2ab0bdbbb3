#include "engine/script/global_object.h"

ZKObjectBase* g_pGlobal = nullptr;

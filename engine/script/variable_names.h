// Variable names and their slots (stand-in until the variable-name tables are
// built in this folder): one table of instance variable names, shared by
// every object, in which a new name takes the next slot.
#pragma once

#include <cstdint>

class ZKObjectBase;

// The name's slot, or -1; nothing is added.
int32_t FindVariableSlot(ZKObjectBase* object, const char* name);
// The name's slot; a new name is added.
int32_t GetOrAddVariableSlot(ZKObjectBase* object, const char* name);
// Number of instance variable names (the slot count of new plain objects).
int32_t Variable_InstanceNameCount();

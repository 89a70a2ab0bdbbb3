// The scope chain of the bytecode machine (used only with the script object
// runtime on): an ordered list of objects whose slots hold user variables.
// The data-file loader starts it with the global object; the script object
// runtime appends an object whose properties are accessor pairs for the
// built-in variables. Objects with slot count 0 are skipped.
#pragma once

#include <cstdint>

class ZKObjectBase;
struct RValue;

// Forgets the chain and starts it with first (null: empty).
void ScopeChain_Reset(ZKObjectBase* first);
void ScopeChain_Append(ZKObjectBase* object);
int32_t ScopeChain_Count();

// The first object holding the variable gives it; an accessor pair there is
// called. Failing that, a built-in function of the variable's name reads as
// a script reference to it; otherwise false with out unset.
bool ScopeChainGetVariable(int32_t id, uint32_t arrayIndex, RValue* out);
// Writes the slot of the first object that holds the variable, else that of
// the first object; an accessor pair there gets the value through its setter.
void ScopeChainSetVariable(int32_t id, uint32_t arrayIndex, const RValue* value);
// Unsets the variable in the first object holding it when its flags allow
// (bit 1); true also when no object holds it.
bool ScopeChainDeleteVariable(int32_t id, uint32_t arrayIndex);

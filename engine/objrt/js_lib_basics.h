// The members of Function.prototype, Object and Object.prototype, Math,
// Boolean.prototype and Number.prototype, added once the environment has
// made those holders.
#pragma once

class ZKObjectBase;

void JS_InitBasicLibrary(ZKObjectBase* objectConstructor, ZKObjectBase* math);

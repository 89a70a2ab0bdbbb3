// The members of Function.prototype, Object and Object.prototype, Math,
// Boolean.prototype and Number.prototype, added once the environment's
// constructors are bound on the global object.
#pragma once

void JS_InitBasicLibrary();

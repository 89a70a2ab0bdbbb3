// The platform constants (operating-system, device and browser values)
// (stand-in until the OS services are built in this folder: none is added yet).
#pragma once

// Adds the platform constants through AddRealConstant; called last by
// RegisterBuiltinConstants.
void RegisterOSConstants();

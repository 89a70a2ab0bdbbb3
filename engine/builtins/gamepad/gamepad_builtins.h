// The Gamepad family ("Gamepad.."): the pads of the gamepad layer's slots,
// read and set by device index, and the mapping database's built-ins.
#pragma once

// Registers the 21 names, fills the mapping database (built-in text, file,
// environment variable) and starts the gamepad layer.
void InitGamepadFunctions();

// Stand-in for the bytecode machine, replaced when it is built in this folder
// (compiled code needs none of it).
#pragma once

// Resets the machine's table of 64 x 4 entries (start-up phase 2, "VM Init").
void VM_Init();

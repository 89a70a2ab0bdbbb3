// Game-wide switches that the data file's header decides. The header loader
// sets them while it reads the header; everyone else only reads them.
#pragma once

// The second-generation flag (project generation above 1). Among other
// things it selects the newer text rule: "#" in texts stays a "#".
bool Header_IsSecondGeneration();
void Header_SetSecondGeneration(bool on);

// The bytecode format flag (data format version above 14): the newer code,
// variable and function chunk layouts, and the newer variable-name registries
// for name lookups by id.
bool Header_IsBytecodeFormat();
void Header_SetBytecodeFormat(bool on);

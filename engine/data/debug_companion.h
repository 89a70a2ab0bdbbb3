// The debug companion file: the game file's name with the text from its last
// "." replaced by ".zkdebug", a container like the data file. Kept chunks:
// "DBGI" (per-code debug information), "INST" (instance names: count, then
// names) and "SCPT" (script debug information), each as an offset of the data
// after its first word. A missing or malformed companion is not an error: it
// is simply not used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// "" when the name has no "." in its last path component.
std::string DebugCompanion_Name(const std::string& gameFile);
// Reads and walks the companion when the file exists; true when one is kept.
bool DebugCompanion_Load(const std::string& path);
void DebugCompanion_Free();

const uint8_t* DebugCompanion_Image();
size_t DebugCompanion_Size();
// Offsets into the companion image, 0 when absent.
size_t DebugCompanion_DebugInfo();
size_t DebugCompanion_InstanceNames();
int32_t DebugCompanion_InstanceNameCount();
size_t DebugCompanion_ScriptInfo();

// The open and save file panels of the file-dialog built-ins. On this
// platform the panel is the desktop's file chooser (zenity), started without
// a shell; without a window, under -headless or without the chooser the
// panel answers as cancelled (null).
#pragma once

#include <string>
#include <vector>

// The allowed extensions of a filter text: descriptions and patterns
// alternate, separated by "|"; a pattern is "*.ext" entries separated by
// ";"; a text without "|" is one pattern. Empty: every file ("*", "*.",
// "*.*" and ".*" alone mean that too).
std::vector<std::string> ParseFileFilters(const char* filter);
// Adds the extensions of one pattern, in order.
void AddFilterExtensions(const std::string& pattern, std::vector<std::string>* list);

// The chosen path as a new memory-manager string (the caller frees it), or
// null when cancelled. Any argument may be null.
char* ZKGetOpenFileName(const char* filter, const char* name, const char* directory,
                        const char* title);
char* ZKGetSaveFileName(const char* filter, const char* name, const char* directory,
                        const char* title);

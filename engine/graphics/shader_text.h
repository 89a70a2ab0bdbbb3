// A shader source read as the engine's rules about programs read it: with
// its comments and white space gone, so that two sources that differ only
// in layout read the same. The rules that use it accept only exact texts,
// so a layout they cannot tell apart never passes for a program it is not.
#pragma once

#include <string>
#include <vector>

// The source without comments, each line's white space removed, the lines
// that are left kept apart (a preprocessor line ends at its line's end).
// Empty for an unterminated comment: such a source is no program.
std::vector<std::string> Shader_Text_Lines(const std::string& source);

// The number of places word starts in text, overlapping ones included.
size_t Shader_Text_Count(const std::string& text, const std::string& word);

// A structural check of a GLSL 1.20 shader source, made where no GL context
// exists (the build): gamepack refuses a source the runner's compiler would
// reject for its shape, so a broken shader stops the build instead of the
// game. It finds unterminated comments, unbalanced or crossed brackets, a
// "#version" other than 120 and a missing "void main()"; it does not type
// the code. The attributes a vertex source declares are listed in order.
#pragma once

#include <string>
#include <vector>

namespace gamepack {

// True when the source passes; otherwise *why names the first problem with
// its line.
bool GlslCheck(const std::string& source, std::string* why);
// The names of the "attribute" declarations, in source order.
std::vector<std::string> GlslAttributes(const std::string& source);

}  // namespace gamepack

// gamepack's shape check of GLSL sources: the faults it names, with their
// lines, and the attributes it lists.
#include "tools/gamepack/glsl_check.h"

#include <gtest/gtest.h>

namespace {

// Runs the GLSL check on short sources and compares the whole message, line number included, then
// checks the list of attribute names. A bracket that closes the wrong one is reported with both
// lines, and one left open with the line where it was opened.
TEST(GlslCheck, FaultsAreNamedWithTheirLine) {
    const struct {
        const char* source;
        const char* why;  // empty: passes
    } cases[] = {
        {"#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n", ""},
        {"void main(void) {\n  // ( in a comment\n}\n", ""},
        {"void main() {\n  float a = (1.0;\n}\n", "line 3: '}' does not close the '(' of line 2"},
        {"void main() {\n  float a = 1.0;\n", "line 1: '{' is never closed"},
        {"void main() {\n}\n}\n", "line 3: '}' closes nothing open"},
        {"void main() {\n  x = a[1);\n}\n", "line 2: ')' does not close the '[' of line 2"},
        {"/* open\nvoid main() {}\n", "line 1: a comment is not closed"},
        {"#version 330\nvoid main() {}\n", "line 1: #version 330 (the runner compiles GLSL 1.20)"},
        {"void mane() {}\n", "no \"void main()\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string why;
        // An empty expected text stands for a pass, so one field gives both the result and the
        // message, which must stay empty on success.
        EXPECT_EQ(gamepack::GlslCheck(c.source, &why), std::string(c.why).empty());
        EXPECT_EQ(why, c.why);
    }
}

TEST(GlslCheck, AttributesInSourceOrder) {
    // The attribute in the comment and the varying must be left out, and the precision word lowp
    // must not be taken for the type or the name.
    EXPECT_EQ(gamepack::GlslAttributes("attribute vec3 in_Position;\n// attribute vec2 gone;\n"
                                       "attribute lowp vec4 in_Colour;\nvarying vec2 v;\n"),
              (std::vector<std::string>{"in_Position", "in_Colour"}));
}

}  // namespace

// Writes the seed corpus of the RegExp fuzzer: a flag byte, a pattern, a zero
// byte and a subject, for patterns with groups, classes, anchors, back
// references, lookahead, quantifiers and many groups.
#include <cstdio>
#include <string>

#include "fuzz/seed_writer.h"

namespace {

// A seed: the flag byte, the pattern, a zero byte and the subject.
bool Save(const std::string& dir, int n, unsigned char selector, const std::string& pattern,
          const std::string& subject) {
    const std::string bytes = static_cast<char>(selector) + pattern + '\0' + subject;
    return Seed_Write(dir, "seed_" + std::to_string(n), bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: regexp_seeds DIR\n");
        return 2;
    }
    std::string many;
    for (int i = 0; i < 40; ++i) many += "(.)";
    const struct {
        unsigned char selector;
        std::string pattern, subject;
    } seeds[] = {
        {0x01, "(a)(b)?", "abacab"},
        {0x09, "a*?", "aaa"},
        {0x02, "[a-z]+\\d{2,3}", "Abc123 de45"},
        {0x14, "^(\\w+)\\s*$", "one\ntwo \nthree"},
        {0x01, "(a+)\\1", "aaaa aa a"},
        {0x21, "x(?=y)|z(?!q)", "xyzqzz"},
        {0x81, ",", "a,b,,c"},
        {0x03, "\xC3\xA9|.", "x\xC3\xA9y"},
        {0x00, many, "abcdefghijklmnopqrstuvwxyzabcdefghijklmn"},
        {0x01, "", "abc"},
        {0x01, "(", "unbalanced"},
        {0x41, "\\b", "word boundaries here"},
        // Backtracking at every match of a global operation: its budget ends it.
        {0x01, "(a+)+c|a", std::string(3000, 'a')},
    };
    int n = 0;
    for (const auto& s : seeds) {
        if (!Save(argv[1], n++, s.selector, s.pattern, s.subject)) return 1;
    }
    return 0;
}

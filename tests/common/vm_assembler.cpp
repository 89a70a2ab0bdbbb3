// The test assembler: two passes, labels resolved in the second.
#include "tests/common/vm_assembler.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "engine/script/vm/vm_code.h"

namespace {

// Tries the letters first, then a number from 0 to 15. *out is written only on success.
bool ParseType(const std::string& t, uint32_t* out) {
    static const std::map<std::string, uint32_t> kLetters = {
        {"d", 0}, {"f", 1}, {"i", 2}, {"l", 3}, {"b", 4}, {"v", 5}, {"s", 6}, {"x", 7}, {"e", 15}};
    if (auto it = kLetters.find(t); it != kLetters.end()) {
        *out = it->second;
        return true;
    }
    char* end = nullptr;
    const long n = std::strtol(t.c_str(), &end, 0);
    if (t.empty() || *end || n < 0 || n > 15) return false;
    *out = static_cast<uint32_t>(n);
    return true;
}

bool ParseInt(const std::string& t, int64_t* out) {
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8. The whole token must be
    // consumed, so "12a" is refused.
    const long long n = std::strtoll(t.c_str(), &end, 0);
    if (t.empty() || *end) return false;
    *out = n;
    return true;
}

struct Line {
    int number;
    uint32_t word = 0;
    std::vector<std::string> operands;
};

}  // namespace

// Pass 1 fixes each line's byte offset and the labels, so that pass 2 can resolve a label that
// stands further down. error must not be null, as a failure writes through it; on success it is
// left untouched.
std::unique_ptr<VMWriteBuffer> VM_Assemble(const std::string& text, std::string* error,
                                           int32_t localsCount) {
    auto fail = [&](int line, const std::string& why) {
        *error = "line " + std::to_string(line) + ": " + why;
        return nullptr;
    };
    // Pass 1: sizes and labels.
    struct Parsed {
        int line;
        bool raw;
        uint32_t word;
        std::vector<std::string> tokens;
        // Byte offset of the instruction's first word, the base for its branch distances and for
        // the length check in pass 2.
        int32_t offset;
    };
    std::vector<Parsed> parsed;
    std::map<std::string, int32_t> labels;
    std::istringstream in(text);
    std::string rawLine;
    int lineNumber = 0;
    int32_t offset = 0;
    while (std::getline(in, rawLine)) {
        ++lineNumber;
        if (auto c = rawLine.find(';'); c != std::string::npos) rawLine.resize(c);
        std::istringstream words(rawLine);
        std::vector<std::string> tokens;
        for (std::string t; words >> t;) tokens.push_back(t);
        // A line may carry several labels, or nothing else; a label alone names the offset of the
        // next instruction. A label defined twice keeps its last place.
        while (!tokens.empty() && tokens.front().back() == ':') {
            labels[tokens.front().substr(0, tokens.front().size() - 1)] = offset;
            tokens.erase(tokens.begin());
        }
        if (tokens.empty()) continue;
        Parsed p{lineNumber, false, 0, tokens, offset};
        if (tokens[0] == "raw") {
            int64_t n = 0;
            if (tokens.size() != 2 || !ParseInt(tokens[1], &n)) return fail(lineNumber, "raw needs one number");
            p.raw = true;
            p.word = static_cast<uint32_t>(n);
            // A raw word counts as four bytes whatever its bits say; operand words after it need
            // raw lines of their own.
            offset += 4;
            parsed.push_back(p);
            continue;
        }
        std::vector<std::string> parts;
        std::stringstream name(tokens[0]);
        for (std::string part; std::getline(name, part, '.');) parts.push_back(part);
        const int32_t index = VM_FindInstruction(parts[0].c_str());
        if (index < 0) return fail(lineNumber, "unknown instruction " + parts[0]);
        uint32_t word = static_cast<uint32_t>(index) << 24;
        // Break is encoded with 0xff in the top byte instead of its instruction index.
        if (index == VM_OP_BREAK) word = 0xffu << 24;
        uint32_t type = 0;
        if (parts.size() > 1) {
            if (!ParseType(parts[1], &type)) return fail(lineNumber, "bad type " + parts[1]);
            // The first type fills bits 16 to 19, the second bits 20 to 23.
            word |= type << 16;
        }
        if (parts.size() == 1 && (index == VM_OP_PUSHLOCAL || index == VM_OP_PUSHGLOBAL ||
                                  index == VM_OP_PUSHBUILTIN))
            word |= VM_TYPE_VALUE << 16;  // their operand is a variable id word
        if (parts.size() > 2) {
            uint32_t second = 0;
            if (!ParseType(parts[2], &second)) return fail(lineNumber, "bad type " + parts[2]);
            word |= second << 20;
        }
        const bool takesOperand =
            index == VM_OP_PUSH || index == VM_OP_PUSHLOCAL || index == VM_OP_PUSHGLOBAL ||
            index == VM_OP_PUSHBUILTIN || index == VM_OP_CALL || index == VM_OP_POP;
        for (size_t i = 1; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            // The operand bit must be settled in this pass, because the instruction's length
            // depends on it. Tokens starting with #, | or @ change the instruction word itself and
            // add no operand. Pop gets an operand only from a v: reference; a plain number on it
            // goes to the immediate.
            const bool operandToken = t.rfind("v:", 0) == 0 ||
                                      (takesOperand && t[0] != '#' && t[0] != '|' && t[0] != '@' &&
                                       index != VM_OP_POP);
            if (operandToken) word |= VM_WORD_HAS_OPERAND;
        }
        p.word = word;
        offset += VM_InstructionLength(word);
        parsed.push_back(p);
    }
    // Pass 2: encode.
    auto out = std::make_unique<VMWriteBuffer>();
    out->SetLocals(localsCount, 0);
    for (Parsed& p : parsed) {
        if (p.raw) {
            out->WriteWord(p.word);
            continue;
        }
        uint32_t word = p.word;
        std::vector<uint32_t> operandWords;
        double dOperand = 0;
        int64_t lOperand = 0;
        bool hasWide = false;
        const uint32_t index = VM_Index(word);
        const uint32_t t1 = VM_Type1(word);
        for (size_t i = 1; i < p.tokens.size(); ++i) {
            const std::string& t = p.tokens[i];
            int64_t n = 0;
            static const std::map<std::string, uint32_t> kKinds = {
                {"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6}};
            if (auto k = kKinds.find(t); k != kKinds.end()) {
                // The comparison kind sits from bit 8 up: "eq" ORs in 0x300.
                word |= k->second << 8;
            } else if (t[0] == '#') {
                if (!ParseInt(t.substr(1), &n)) return fail(p.line, "bad immediate " + t);
                // Replaces the low 16 bits, so a negative number is stored in two's complement:
                // #-1 gives 0xffff.
                word = (word & 0xffff0000u) | (static_cast<uint32_t>(n) & 0xffff);
            } else if (t[0] == '|') {
                if (!ParseInt(t.substr(1), &n)) return fail(p.line, "bad bits " + t);
                word |= static_cast<uint32_t>(n);
            } else if (t[0] == '@') {
                auto l = labels.find(t.substr(1));
                if (l == labels.end()) return fail(p.line, "unknown label " + t);
                // Branch distances count four-byte words from the start of the branch itself. A
                // branch at offset 20 to a label at 8 gives -3, stored in the low 23 bits as
                // 0x7ffffd; bit 23 and the opcode are kept.
                const int32_t words = (l->second - p.offset) / 4;
                word = (word & 0xff800000u) | (static_cast<uint32_t>(words) & 0x7fffff);
            } else if (t[0] == '=') {
                auto l = labels.find(t.substr(1));
                if (l == labels.end()) return fail(p.line, "unknown label " + t);
                // Unlike a branch, this is the absolute byte offset from the start of the code.
                operandWords.push_back(static_cast<uint32_t>(l->second));
            } else if (t.rfind("v:", 0) == 0) {
                std::string rest = t.substr(2);
                // A reference counts as having no array index until a trailing "[]" clears the
                // mark: "v:s:7[]" becomes "s:7" with an index to pop.
                uint32_t ref = VM_REF_NO_INDEX;
                if (rest.size() > 2 && rest.compare(rest.size() - 2, 2, "[]") == 0) {
                    ref = 0;
                    rest.resize(rest.size() - 2);
                }
                const auto colon = rest.find(':');
                if (colon == std::string::npos) return fail(p.line, "bad reference " + t);
                const std::string target = rest.substr(0, colon);
                if (!ParseInt(rest.substr(colon + 1), &n)) return fail(p.line, "bad variable id " + t);
                ref |= static_cast<uint32_t>(n) & VM_REF_ID_MASK;
                // With target "s" the immediate is left alone, as the target comes from the stack.
                if (target != "s") {
                    int64_t tv = 0;
                    if (!ParseInt(target, &tv)) return fail(p.line, "bad target " + t);
                    ref |= VM_REF_TARGET_IMMEDIATE;
                    // Instance ids do not fit the immediate: it holds id - 100000.
                    if (tv >= 100000) {
                        ref |= VM_REF_TARGET_INSTANCE;
                        // Target 100005 is stored as 5 with the instance flag set.
                        tv -= 100000;
                    }
                    word = (word & 0xffff0000u) | (static_cast<uint32_t>(tv) & 0xffff);
                }
                operandWords.push_back(ref);
            } else if (!ParseInt(t, &n) && !(t1 == VM_TYPE_DOUBLE || t1 == VM_TYPE_FLOAT)) {
                return fail(p.line, "bad operand " + t);
            } else if (VM_HasOperand(word) && index != VM_OP_POP) {
                if (t1 == VM_TYPE_DOUBLE) {
                    dOperand = std::strtod(t.c_str(), nullptr);
                    hasWide = true;
                } else if (t1 == VM_TYPE_INT64) {
                    lOperand = n;
                    hasWide = true;
                } else if (t1 == VM_TYPE_FLOAT) {
                    const float f = std::strtof(t.c_str(), nullptr);
                    uint32_t bits;
                    // The float's bit pattern is copied, not its value converted to an integer.
                    std::memcpy(&bits, &f, 4);
                    operandWords.push_back(bits);
                } else {
                    operandWords.push_back(static_cast<uint32_t>(n));
                }
            } else {
                // Without an operand word to fill, and for Pop, a plain number becomes the
                // immediate.
                word = (word & 0xffff0000u) | (static_cast<uint32_t>(n) & 0xffff);
            }
        }
        out->WriteWord(word);
        if (hasWide && t1 == VM_TYPE_DOUBLE) out->WriteDouble(dOperand);
        if (hasWide && t1 == VM_TYPE_INT64) out->WriteInt64(lOperand);
        for (uint32_t w : operandWords) out->WriteWord(w);
        const int32_t expected = p.offset + VM_InstructionLength(word);
        // Label offsets rest on the lengths from pass 1, so an instruction whose written words
        // differ from its length, such as one with an operand too many, must stop here or later
        // labels would be wrong.
        if (out->m_length != expected) return fail(p.line, "operands do not match the instruction's type");
    }
    return out;
}

const char* const VM_LINED_SOURCE =
    "01\n02\n03\n04\n05\n06\n07\n08\n09\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20\n";

// Walks the code one instruction per element of lines, adding a pair of words (code offset, source
// byte) where the line changes. Lines {1, 1, 3} give two entries, the second with the third
// instruction's offset and source byte 6. Going back to an earlier line adds a new entry too.
std::unique_ptr<VMWriteBuffer> VM_StatementEntries(const VMBuffer& code, const std::vector<int32_t>& lines) {
    auto debug = std::make_unique<VMWriteBuffer>();
    int32_t offset = 0;
    // 0 is not an accepted line, so the first instruction gets an entry whatever its line.
    int32_t last = 0;
    for (int32_t line : lines) {
        // Checked before the word at offset is read: more lines than instructions would otherwise
        // read past the end of the code.
        if (offset >= code.m_length || line < 1 || line > 20) return nullptr;
        if (line != last) {
            debug->WriteWord(static_cast<uint32_t>(offset));
            debug->WriteWord(static_cast<uint32_t>(3 * (line - 1)));
            last = line;
        }
        offset += VM_InstructionLength(VM_ReadWord(code.m_pCode + offset));
    }
    // Fewer lines than instructions leave offset short of the end.
    if (offset != code.m_length) return nullptr;
    return debug;
}

// Scripts, global initialisers and the code chunks: code entries, variable
// and function names, strings.
#include <cstring>
#include <vector>

#include "engine/data/code_chunks.h"
#include "engine/script/vm/vm_code.h"
#include "tools/gamedump/dump.h"

void DumpScripts(Dumper& d, const ChunkSpan& c) {
    d.List(c.data, 8, "script", [&](uint32_t i, uint32_t s) {
        d.Print("script %u %s -> code %d\n", i, d.S(s, "script name").c_str(),
                d.I(s + 4, "code index"));
    });
}

void DumpGlobalInitialisers(Dumper& d, const ChunkSpan& c) {
    const uint32_t n = d.v.ListCount(c.data, 4, "global initialiser count");
    d.Print("%u global initialisers\n", n);
    // The words after the count are code indices themselves, not offsets to records, which is why
    // this does not go through List.
    for (uint32_t i = 0; i < n && !d.Failed(); ++i)
        d.Print("  %u -> code %d\n", i, d.I(c.data + 4 + 4 * size_t{i}, "global initialiser"));
}

namespace {

// The instructions of an entry that owns its bytecode, one a line. Older
// entries still carry the older opcode numbering, translated here as the
// loader translates it.
void DumpBytecode(Dumper& d, int64_t at, int32_t length, bool older) {
    if (length <= 0 || at < 0) return;
    const uint8_t* bytes = d.v.Bytes(static_cast<size_t>(at), static_cast<size_t>(length), "bytecode");
    if (!bytes) return;
    // The translation below rewrites words in place, so it works on a copy and leaves the file's
    // bytes as they were.
    std::vector<uint8_t> code(bytes, bytes + length);
    // Each turn needs a full 4-byte word, so a shorter tail is left untranslated. For newer
    // entries the loop does not run at all.
    for (size_t k = 0; older && k + 4 <= code.size();) {
        const uint32_t word = VM_ReadWord(&code[k]);
        const uint32_t translated = Code_TranslateOldWord(word);
        std::memcpy(&code[k], &translated, 4);
        // The step is the whole instruction's length, taken from the word before translation.
        // Operands after the first word are thus skipped and not translated as if they were
        // opcodes.
        k += static_cast<size_t>(VM_InstructionLength(word));
    }
    d.Print("%s", VM_Disassemble(code.data(), length, "    ").c_str());
}

}  // namespace

void DumpCode(Dumper& d, const ChunkSpan& c) {
    const bool newer = d.formatVersion > 14;
    d.List(c.data, newer ? 20 : 8, "code entry", [&](uint32_t i, uint32_t e) {
        const int32_t length = d.I(e + 4, "bytecode length");
        d.Print("code %u %s: %d bytes", i, d.S(e, "code name").c_str(), length);
        uint32_t parentOffset = 0;
        if (newer) {
            parentOffset = d.U(e + 16, "parent offset");
            // The mask keeps the low 13 bits as the argument count, so a stored 0x2003 prints as
            // 3.
            d.Print(", %u locals, %u arguments, parent offset %u", d.v.U16(e + 8, "locals"),
                    d.v.U16(e + 10, "arguments") & 0x1FFFu, parentOffset);
        }
        d.Print("\n");
        // A child's code is part of its parent's, which lists it.
        if (parentOffset != 0 || d.Failed()) return;
        // The newer position is signed and counts from its own field at byte 12: a record at 1000
        // holding -500 has its code at 512. The 64-bit sum lets a result below zero stay negative,
        // and DumpBytecode then drops it. Older code follows its 8-byte header directly.
        const int64_t at = newer ? int64_t{e} + 12 + d.I(e + 12, "bytecode position") : int64_t{e} + 8;
        DumpBytecode(d, at, length, !newer);
    });
}

void DumpVariables(Dumper& d, const ChunkSpan& c) {
    const size_t end = c.data + c.length;
    if (d.formatVersion > 14) {
        // Without room for the three counts, the unsigned "end - at" below would start out wrapped
        // to a huge value.
        if (c.length < 12) return;
        d.Print("globals %u, instances %u, locals %u\n", d.U(c.data, "global count"),
                d.U(c.data + 4, "instance count"), d.U(c.data + 8, "local count"));
        // The list carries no count of its records: it ends at a zero name or when fewer than 20
        // bytes remain. A chunk of 52 bytes has room for the counts and two records.
        for (size_t at = c.data + 12; end - at >= 20 && d.U(at, "variable name") != 0; at += 20)
            d.Print("  %s scope %d id %d, %d occurrences\n", d.S(at, "variable name").c_str(),
                    d.I(at + 4, "scope"), d.I(at + 8, "id"), d.I(at + 12, "occurrences"));
    } else {
        for (size_t at = c.data; end - at >= 12 && d.U(at, "variable name") != 0; at += 12)
            d.Print("  %s, %d occurrences\n", d.S(at, "variable name").c_str(),
                    d.I(at + 4, "occurrences"));
    }
}

void DumpFunctions(Dumper& d, const ChunkSpan& c) {
    const size_t end = c.data + c.length;
    // Older chunks have no count and run to the chunk's end. Newer ones start with a count, which
    // moves both the start and the stop.
    size_t at = c.data, stop = end;
    if (d.formatVersion > 14) {
        const uint32_t n = d.v.ListCount(c.data, 12, "function count");
        at += 4;
        stop = at + 12 * size_t{n};
    }
    for (; stop - at >= 12 && !d.Failed(); at += 12)
        d.Print("  %s, %d occurrences\n", d.S(at, "function name").c_str(),
                d.I(at + 4, "occurrences"));
}

void DumpStrings(Dumper& d, const ChunkSpan& c) {
    const uint32_t n = d.v.ListCount(c.data, 4, "string count");
    d.Print("%u strings\n", n);
    for (uint32_t i = 0; i < n && !d.Failed(); ++i) {
        // The offset leads to a length word with the text 4 bytes on, so 5 bytes are the least a
        // record can have. Offsets read by Dumper::S point at the text itself.
        const uint32_t at = d.v.RecordAt(d.U(c.data + 4 + 4 * size_t{i}, "string"), 5, "string");
        const char* s = at ? d.v.String(at + 4, "string") : nullptr;
        d.Print("  %u \"%s\"\n", i, s ? s : "");
    }
}

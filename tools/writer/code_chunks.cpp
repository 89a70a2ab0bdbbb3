// Code, variable, function, string, global-initialiser and script chunks
// (layouts in code_chunks.h).
#include "tools/writer/code_chunks.h"

namespace vtwriter {

namespace {

// Writes bytecode and the tables that refer to it, in one of two layouts chosen by the format
// version. WriteCode places a CodeBytecode anchor for the entries, and variables and functions
// reach their uses through those anchors plus an offset. The uses form a chain threaded through
// the bytecode itself, which is patched in a fixup because the chunks may come in any order. Code
// indices in scripts and global initialisers are written as plain numbers, without a check.
bool NewerLayout(const Context& c) {
    return c.format.version > 14;
}

[[noreturn]] void BadCode(const char* what, int index) {
    WriterAbort("code entry " + std::to_string(index) + ": " + what);
}

// Writes {occurrence count, file offset of the first occurrence} and links the
// chain inside the bytecode once positions are final. keepMask selects the bits
// of the second instruction word that the distance must not touch.
void WriteOccurrences(Context& c, const std::vector<CodePosition>& occ, uint32_t keepMask) {
    c.out.U32(static_cast<uint32_t>(occ.size()));
    // With no occurrences both words are 0 and no fixup is needed.
    if (occ.empty()) {
        c.out.U32(0);
        return;
    }
    std::vector<Label> at;
    for (const CodePosition& p : occ) at.push_back(c.Anchor(AnchorKind::CodeBytecode, p.code));
    c.out.Offset(at[0], occ[0].offset);
    // Captured by value, because the fixup runs in Resolve(), after this function has returned and
    // its locals are gone.
    c.out.AddFixup([occ, at, keepMask](ByteSink& s, std::string* error) {
        for (size_t i = 0; i < occ.size(); ++i) {
            const size_t pos = s.PositionOf(at[i]) + occ[i].offset;
            // An occurrence needs eight bytes: the instruction word and the second word that holds
            // the link.
            if (pos + 8 > s.Size()) {
                if (error) *error = "occurrence past the end of the file";
                return false;
            }
            // The last occurrence keeps distance 0. Occurrences at 100, 124 and 160 get the
            // distances 24, 36 and 0, so each link is measured from the start of its own
            // instruction.
            int64_t distance = 0;
            if (i + 1 < occ.size()) {
                distance = static_cast<int64_t>(s.PositionOf(at[i + 1]) + occ[i + 1].offset) -
                           static_cast<int64_t>(pos);
            }
            const uint32_t old = s.ReadU32(pos + 4);
            // With keepMask 0xF0000000, an old word 0x5000ABCD and distance 24 give 0x50000018. A
            // mask of 0 replaces the whole word.
            s.PatchU32(pos + 4, (old & keepMask) | (static_cast<uint32_t>(distance) & ~keepMask));
        }
        return true;
    });
}

}  // namespace

void WriteCode(Context& c, const std::vector<CodeDesc>& codes) {
    const bool newer = NewerLayout(c);
    WriteDenseList(c, codes, "code entry", [&](const CodeDesc& d, int i) {
        c.StrRef(d.name);
        if (!newer) {
            c.out.U32(static_cast<uint32_t>(d.bytecode.size()));
            // In this layout the bytecode follows its length directly, so the anchor is placed
            // right after the length word.
            c.out.Place(c.Anchor(AnchorKind::CodeBytecode, i));
            c.out.Bytes(d.bytecode);
            return;
        }
        const bool child = d.parent >= 0;
        uint32_t length = static_cast<uint32_t>(d.bytecode.size());
        if (child) {
            // The range is tested before the index is used. Only one level of nesting is allowed:
            // a parent that is itself a child has no blob to share.
            if (d.parent >= static_cast<int>(codes.size()) || codes[d.parent].parent >= 0)
                BadCode("parent is not an entry with bytecode of its own", i);
            const size_t parentLength = codes[d.parent].bytecode.size();
            if (d.offsetInParent > parentLength) BadCode("offset beyond its parent's bytecode", i);
            // A child covers the whole shared blob; it starts at its offset.
            length = static_cast<uint32_t>(parentLength);
        }
        c.out.U32(length);
        c.out.U16(d.localCount);
        // The count takes the low 13 bits and the flags the top three: count 2 with flags 1 gives
        // 0x2002.
        c.out.U16(static_cast<uint16_t>((d.argumentCount & 0x1FFF) | (d.argumentFlags << 13)));
        if (child) {
            // The distance is measured from this slot itself. A child writes no bytecode, so its
            // own bytecode field is not used here.
            c.out.Relative(c.Anchor(AnchorKind::CodeBytecode, d.parent));
            c.out.U32(d.offsetInParent);
        } else {
            c.out.Relative(c.Anchor(AnchorKind::CodeBytecode, i));
            c.out.U32(0);
            // The blob sits directly behind its record, so the anchor must be placed after the
            // last record word and before the bytes.
            c.out.Place(c.Anchor(AnchorKind::CodeBytecode, i));
            c.out.Bytes(d.bytecode);
        }
    });
    // A child's code starts inside its parent's bytecode.
    for (size_t i = 0; i < codes.size(); ++i) {
        // Done after the list is written, because a parent may stand later in it than its child
        // and PositionOf() aborts on an unplaced label.
        const CodeDesc& d = codes[i];
        if (!newer || d.parent < 0) continue;
        const size_t parentPos = c.out.PositionOf(c.Anchor(AnchorKind::CodeBytecode, d.parent));
        // Gives the child an anchor of its own, so occurrences in it count from its start: a
        // parent at 400 and offset 24 put it at 424.
        c.out.PlaceAt(c.Anchor(AnchorKind::CodeBytecode, static_cast<int>(i)),
                      parentPos + d.offsetInParent);
    }
    c.out.Align(4);
}

void WriteVariables(Context& c, const VariablesDesc& v) {
    const bool newer = NewerLayout(c);
    if (newer) {
        c.out.U32(v.globalCount);
        c.out.U32(v.instanceCount);
        c.out.U32(v.localCount);
    }
    // No record count is written in either layout, and the three totals above come from the
    // description as given, not from this list.
    for (const VariableDesc& d : v.variables) {
        c.StrRef(d.name);
        if (newer) {
            c.out.I32(d.scope);
            c.out.I32(d.id);
        }
        // The newer layout preserves the top four bits of the word and the older one the top
        // three, leaving 28 or 29 bits for the distance.
        WriteOccurrences(c, d.occurrences, newer ? 0xF0000000u : 0xE0000000u);
    }
}

void WriteFunctions(Context& c, const FunctionsDesc& f) {
    const bool newer = NewerLayout(c);
    if (newer) c.out.U32(static_cast<uint32_t>(f.functions.size()));
    for (const FunctionDesc& d : f.functions) {
        c.StrRef(d.name);
        WriteOccurrences(c, d.occurrences, 0);
    }
    // The older layout ends here and has no table of local names.
    if (!newer) return;
    c.out.U32(static_cast<uint32_t>(f.codeLocals.size()));
    for (const CodeLocalsDesc& l : f.codeLocals) {
        c.out.U32(static_cast<uint32_t>(l.locals.size()));
        c.StrRef(l.codeName);
        for (size_t i = 0; i < l.locals.size(); ++i) {
            // The index is the local's place in its list, starting at 0 for each code entry.
            c.out.U32(static_cast<uint32_t>(i));
            c.StrRef(l.locals[i]);
        }
    }
}

void WriteStrings(Context& c) {
    // During the collecting pass later chunks may still add texts, so this count can be too low.
    // That does no harm, as those bytes are thrown away.
    const int n = c.strings.Count();
    c.out.U32(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) c.out.Offset(c.StringLabel(i));
    for (int i = 0; i < n; ++i) {
        const std::string& text = c.strings.At(i);
        c.out.Align(4);
        // The label marks the length word, not the first character, and must follow the padding.
        c.out.Place(c.StringLabel(i));
        // The length excludes the closing zero byte: "abc" stores 3 and takes 4 + 3 + 1 = 8 bytes.
        c.out.U32(static_cast<uint32_t>(text.size()));
        c.out.Bytes(text.data(), text.size());
        c.out.U8(0);
    }
    c.out.Align(4);
}

void WriteGlobalInitialisers(Context& c, const std::vector<int32_t>& codes) {
    c.out.U32(static_cast<uint32_t>(codes.size()));
    for (int32_t code : codes) c.out.I32(code);
}

void WriteScripts(Context& c, const std::vector<std::optional<ScriptDesc>>& scripts) {
    WriteList(c, scripts, "script", [&](const ScriptDesc& s, int) {
        c.StrRef(s.name);
        c.out.I32(s.code);
    });
}

Chunk CodeChunk(std::vector<CodeDesc> codes) {
    return Chunk{"CODE", [codes = std::move(codes)](Context& c) { WriteCode(c, codes); }};
}

Chunk VariablesChunk(VariablesDesc v) {
    return Chunk{"VARI", [v = std::move(v)](Context& c) { WriteVariables(c, v); }};
}

Chunk FunctionsChunk(FunctionsDesc f) {
    return Chunk{"FUNC", [f = std::move(f)](Context& c) { WriteFunctions(c, f); }};
}

Chunk StringsChunk() {
    // Captures nothing: the texts are taken from the context when the body runs, so each pass sees
    // its own table.
    return Chunk{"STRG", [](Context& c) { WriteStrings(c); }};
}

Chunk GlobalInitialisersChunk(std::vector<int32_t> codes) {
    return Chunk{"GLOB",
                 [codes = std::move(codes)](Context& c) { WriteGlobalInitialisers(c, codes); }};
}

Chunk ScriptsChunk(std::vector<std::optional<ScriptDesc>> scripts) {
    return Chunk{"SCPT", [scripts = std::move(scripts)](Context& c) { WriteScripts(c, scripts); }};
}

}  // namespace vtwriter

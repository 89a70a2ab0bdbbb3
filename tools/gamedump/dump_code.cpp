// Scripts, global initialisers and the code chunks: code entries, variable
// and function names, strings.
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
    for (uint32_t i = 0; i < n && !d.Failed(); ++i)
        d.Print("  %u -> code %d\n", i, d.I(c.data + 4 + 4 * size_t{i}, "global initialiser"));
}

void DumpCode(Dumper& d, const ChunkSpan& c) {
    const bool newer = d.formatVersion > 14;
    d.List(c.data, newer ? 20 : 8, "code entry", [&](uint32_t i, uint32_t e) {
        d.Print("code %u %s: %d bytes", i, d.S(e, "code name").c_str(),
                d.I(e + 4, "bytecode length"));
        if (newer)
            d.Print(", %u locals, %u arguments, parent offset %u", d.v.U16(e + 8, "locals"),
                    d.v.U16(e + 10, "arguments") & 0x1FFFu, d.U(e + 16, "parent offset"));
        d.Print("\n");
    });
}

void DumpVariables(Dumper& d, const ChunkSpan& c) {
    const size_t end = c.data + c.length;
    if (d.formatVersion > 14) {
        if (c.length < 12) return;
        d.Print("globals %u, instances %u, locals %u\n", d.U(c.data, "global count"),
                d.U(c.data + 4, "instance count"), d.U(c.data + 8, "local count"));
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
        const uint32_t at = d.v.RecordAt(d.U(c.data + 4 + 4 * size_t{i}, "string"), 5, "string");
        const char* s = at ? d.v.String(at + 4, "string") : nullptr;
        d.Print("  %u \"%s\"\n", i, s ? s : "");
    }
}

// The "FORM" container (see chunk_list.h).
#include "tools/writer/chunk_list.h"

namespace vtwriter {

// Collects tagged chunk bodies and writes them into one container, in the order they were added.
// Build() runs WriteAll() on a scratch sink to gather texts, then on the real sink with the
// gathered table, and finally resolves the offsets.
Chunk RawChunk(std::string tag, std::vector<uint8_t> data) {
    return Chunk{std::move(tag), [data = std::move(data)](Context& c) { c.out.Bytes(data); }};
}

void ChunkList::Add(Chunk chunk) {
    // WriteAll() copies exactly four tag bytes, so another length would misread the tag or shift
    // what follows.
    if (chunk.tag.size() != 4) {
        WriterAbort("chunk tag \"" + chunk.tag + "\" is not four characters");
    }
    m_chunks.push_back(std::move(chunk));
}

void ChunkList::Add(std::string tag, std::function<void(Context&)> body) {
    Add(Chunk{std::move(tag), std::move(body)});
}

void ChunkList::AddRaw(std::string tag, std::vector<uint8_t> data) {
    Add(RawChunk(std::move(tag), std::move(data)));
}

void ChunkList::WriteAll(Context& c) const {
    c.out.Bytes("FORM", 4);
    c.out.U32(0);  // container length, patched below
    for (const Chunk& chunk : m_chunks) {
        c.out.Bytes(chunk.tag.data(), 4);
        size_t lengthPos = c.out.Size();
        c.out.U32(0);
        chunk.body(c);
        // The length leaves out its own field: with the field at 12 and the end at 40, it is 24.
        c.out.PatchU32(lengthPos, static_cast<uint32_t>(c.out.Size() - lengthPos - 4));
    }
    c.out.PatchU32(4, static_cast<uint32_t>(c.out.Size() - 8));
}

bool ChunkList::Build(std::vector<uint8_t>* file, std::string* error) {
    {
        // This sink is dropped without Resolve(), so its labels and fixups vanish; only the texts
        // in m_strings remain.
        ByteSink scratch;
        Context collect(scratch, m_strings, m_format);
        WriteAll(collect);
    }
    // A copy is frozen, not the member itself.
    StringTable strings = m_strings;
    strings.Freeze();
    ByteSink out;
    Context c(out, strings, m_format);
    WriteAll(c);
    // On failure the caller's vector is left untouched.
    if (!out.Resolve(error)) return false;
    *file = out.Take();
    return true;
}

std::vector<uint8_t> ChunkList::Build() {
    std::vector<uint8_t> file;
    std::string error;
    if (!Build(&file, &error)) WriterAbort(error);
    return file;
}

}  // namespace vtwriter

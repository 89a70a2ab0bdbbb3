// Sound, audio-data and audio-group chunks (layouts in sound_chunks.h).
#include "tools/writer/sound_chunks.h"

namespace vtwriter {

// Turns sound descriptions, raw audio data and group names into three chunks. Each Chunk function
// moves its list into a closure, so nothing is written until that closure runs with a Context, and
// the closure owns the data until then. The Write functions do the work and can also be called
// directly.
void WriteSounds(Context& c, const std::vector<std::optional<SoundDesc>>& sounds) {
    WriteList(c, sounds, "sound", [&](const SoundDesc& d, int) {
        c.StrRef(d.name);
        c.out.I32(d.kind);
        c.StrRef(d.extension);
        c.StrRef(d.fileName);
        c.out.I32(d.effects);
        c.out.F32(d.volume);
        c.out.F32(d.pan);
        c.out.I32(d.groupOrPreload);
        c.out.I32(d.audioIndex);
    });
}

void WriteAudio(Context& c, const std::vector<std::vector<uint8_t>>& entries) {
    WriteDenseList(c, entries, "audio entry", [&](const std::vector<uint8_t>& data, int) {
        // The length counts the data alone: a 5-byte entry writes 5, whatever padding follows it.
        c.out.U32(static_cast<uint32_t>(data.size()));
        c.out.Bytes(data);
    });
    // Pads after the last entry, outside the length that entry recorded.
    c.out.Align(4);
}

void WriteAudioGroups(Context& c, const std::vector<std::string>& groups) {
    WriteDenseList(c, groups, "audio group", [&](const std::string& name, int) { c.StrRef(name); });
}

Chunk SoundsChunk(std::vector<std::optional<SoundDesc>> sounds) {
    return Chunk{"SOND", [sounds = std::move(sounds)](Context& c) { WriteSounds(c, sounds); }};
}

Chunk AudioChunk(std::vector<std::vector<uint8_t>> entries) {
    return Chunk{"AUDO", [entries = std::move(entries)](Context& c) { WriteAudio(c, entries); }};
}

Chunk AudioGroupsChunk(std::vector<std::string> groups) {
    return Chunk{"AGRP", [groups = std::move(groups)](Context& c) { WriteAudioGroups(c, groups); }};
}

}  // namespace vtwriter

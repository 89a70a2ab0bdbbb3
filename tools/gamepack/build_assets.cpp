// Sounds (from WAV and Ogg Vorbis files), paths and shaders.
#include <filesystem>

#include "engine/support/file_reader.h"
#include "tools/gamepack/glsl_check.h"

#include "tools/gamepack/builder.h"
#include "tools/gamepack/sound_files.h"

namespace gamepack {

namespace {

// Sound kinds the sound engine reads: an uncompressed sound, an Ogg sound
// kept compressed in memory, an Ogg sound decoded when loaded.
constexpr int32_t kKindUncompressed = 101;
constexpr int32_t kKindCompressed = 102;
constexpr int32_t kKindDecompressOnLoad = 103;
// "precision" is accepted from 0 up to this value and is 4 when not given.
constexpr int32_t kMaxPathPrecision = 8;

}  // namespace

// With the audio engine on (options) the sounds are the sound engine's, in
// the default audio group; otherwise they are legacy sounds of the "kind"
// given (0 normal, 1 background music, 2 3D, 3 played by file name).
void Builder::Sounds() {
    // Reads the flags of m_file.options, so Run() has to call Options() before Sounds().
    const bool engine = (m_file.options.flags & vtwriter::option_bit::kAudioEngine) != 0;
    if (engine) m_file.audioGroups = {"audiogroup_default"};
    const std::vector<Entry> entries = Indexed("sounds", "a sound", m_sounds, false);
    Resize(m_file.sounds, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"index", "name", "file", "volume", "pan", "kind", "preload",
                     "decompress_on_load", "effects"});
        // Errors from here on mark this sound as refused. The remaining keys are still checked
        // after a failed file, so one run reports them together.
        const size_t before = m_messages.list.size();
        const std::optional<std::string> path = FindFile(f, "file");
        SoundFile sound;
        std::string why;
        // Without a path the error is already reported and there is nothing to read. On success
        // "sound" holds both the detected format and the bytes that are stored further down.
        if (path && !ReadSoundFile(*path, &sound, &why)) f.Error("\"file\" " + *path + ": " + why);
        vtwriter::SoundDesc d;
        d.name = e.name;
        d.volume = static_cast<float>(f.Number("volume", 1.0));
        d.pan = static_cast<float>(f.Number("pan", 0.0));
        if (d.volume < 0.0f || d.volume > 1.0f) f.Error("\"volume\" must lie from 0 to 1");
        if (d.pan < -1.0f || d.pan > 1.0f) f.Error("\"pan\" must lie from -1 to 1");
        // Accepted as one number from 0 to 31 and stored as it is.
        d.effects = f.Int32("effects", 0, 0, 31);
        const bool decompress = f.Bool("decompress_on_load", false);
        // The two modes take different keys, and a key of the other mode is refused instead of
        // ignored, so a description written for one mode does not quietly lose a setting in the
        // other.
        if (engine) {
            if (f.Has("kind") || f.Has("preload"))
                f.Error("\"kind\" and \"preload\" are for legacy sounds (the audio engine is on)");
            if (decompress && sound.format != SoundFormat::Ogg)
                f.Error("\"decompress_on_load\" is for Ogg Vorbis files");
            // A WAV file gives 101. An Ogg file gives 102, or 103 when "decompress_on_load" is
            // true.
            d.kind = sound.format == SoundFormat::Wav ? kKindUncompressed
                     : decompress                     ? kKindDecompressOnLoad
                                                      : kKindCompressed;
            // One field serves both modes: here it is the group, 0 being the single entry put in
            // audioGroups above; for a legacy sound it is the preload flag, 0 or 1.
            d.groupOrPreload = 0;
        } else {
            if (f.Has("decompress_on_load"))
                f.Error("\"decompress_on_load\" is for the audio engine (options)");
            d.kind = f.Int32("kind", 0, 0, 3);
            d.groupOrPreload = f.Bool("preload", true) ? 1 : 0;
        }
        // Nothing is added to m_file.audio before this point, so a refused sound leaves no bytes
        // behind and does not shift the audio index of later ones.
        if (!path || m_messages.list.size() != before) continue;
        d.extension = sound.format == SoundFormat::Wav ? ".wav" : ".ogg";
        // The folder is dropped: "music/theme.ogg" is stored as "theme.ogg".
        d.fileName = std::filesystem::path(*path).filename().string();
        // The size before the push is the position the bytes are about to take, so this line must
        // stay above push_back(). With two sounds stored, the third gets 2. This index counts
        // stored sounds and can differ from the resource index.
        d.audioIndex = static_cast<int32_t>(m_file.audio.size());
        m_file.audio.push_back(std::move(sound.bytes));
        m_file.sounds[static_cast<size_t>(e.index)] = std::move(d);
    }
}

// Points are [x, y] or [x, y, speed] (speed 100 when not given).
void Builder::Paths() {
    // Paths are built from the description alone. A path with errors is still stored with the
    // points that could be read, unlike a sound, which is dropped.
    const std::vector<Entry> entries = Indexed("paths", "a path", m_paths, false);
    Resize(m_file.paths, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"index", "name", "smooth", "closed", "precision", "points"});
        vtwriter::PathDesc p;
        p.name = e.name;
        p.kind = f.Bool("smooth", false) ? 1 : 0;
        p.closed = f.Bool("closed", false);
        p.precision = f.Int32("precision", 4, 0, kMaxPathPrecision);
        json_object* points = f.Array("points");
        // An absent "points" and an empty list both give 0 and share the error below.
        const size_t n = points ? json_object_array_length(points) : 0;
        if (n == 0) f.Error("\"points\" must list at least one point");
        for (size_t k = 0; k < n; ++k) {
            json_object* point = json_object_array_get_idx(points, k);
            const size_t count =
                json_object_is_type(point, json_type_array) ? json_object_array_length(point) : 0;
            // Anything that is not a list has a count of 0 and fails here. The flag also ends the
            // loop below at the first value that is not a number.
            bool numbers = count == 2 || count == 3;
            // The third value is preset to the default speed: [10, 20] becomes 10, 20, 100, while
            // [10, 20, 50] overwrites it with 50.
            float values[3] = {0, 0, 100};
            for (size_t c = 0; numbers && c < count; ++c) {
                json_object* v = json_object_array_get_idx(point, c);
                numbers = json_object_is_type(v, json_type_int) ||
                          json_object_is_type(v, json_type_double);
                if (numbers) values[c] = static_cast<float>(json_object_get_double(v));
            }
            if (!numbers) {
                f.Error("point " + std::to_string(k) + " must be [x, y] or [x, y, speed]");
                continue;
            }
            p.points.push_back(vtwriter::PathPointDesc{values[0], values[1], values[2]});
        }
        m_file.paths[static_cast<size_t>(e.index)] = std::move(p);
    }
}

// A shader is a GLSL 1.20 pair read from its "vertex" and "fragment" files,
// checked for its shape here (no GL context exists at build time); its
// attributes are those its vertex source declares.
void Builder::Shaders() {
    const std::vector<Entry> entries = Indexed("shaders", "a shader", m_shaders, false);
    Resize(m_file.shaders, entries);
    for (const Entry& e : entries) {
        Fields f(e.json, e.where, m_messages);
        if (!f.IsObject()) continue;
        f.CheckKeys({"index", "name", "vertex", "fragment"});
        vtwriter::ShaderDesc d;
        d.name = e.name;
        // Cleared by a failure in either file without leaving the loop, so errors in the vertex
        // and the fragment source are both reported in one run.
        bool ok = true;
        for (const char* key : {"vertex", "fragment"}) {
            const std::optional<std::string> path = FindFile(f, key);
            std::string text, error;
            if (!path) {
                ok = false;
                continue;
            }
            if (!File_ReadText(path->c_str(), FileKind::ToolInput, &text, &error)) {
                f.Error(std::string("\"") + key + "\" " + *path + ": " + error);
                ok = false;
                continue;
            }
            // The text is stored only after this check, so a source that fails it never reaches
            // the descriptor.
            if (!GlslCheck(text, &error)) {
                f.Error(std::string("\"") + key + "\" " + *path + ": " + error);
                ok = false;
                continue;
            }
            (std::string(key) == "vertex" ? d.vertex : d.fragment) = text;
        }
        if (!ok) continue;
        // d.vertex is dereferenced here, which relies on the exit above: ok is still true only if
        // both sources were found, read, checked and assigned.
        d.attributes = GlslAttributes(*d.vertex);
        m_file.shaders[static_cast<size_t>(e.index)] = std::move(d);
    }
}

}  // namespace gamepack

// Sound assets of the legacy sound list (used while the game's options leave
// the audio engine off): a sound's description and its data, registered with
// the legacy sound layer on first use or at preparation.
//
// "SOND": a count and that many record offsets (0 = empty slot). Record
// (nine words): 0 name; 4 kind; 8 extension; 12 file name; 16 effects;
// 20 volume f32; 24 pan f32; 28 preload; 32 "AUDO" entry index.
// "AUDO": a count and that many entry offsets; an entry is {u32 length,
// bytes}. Every entry is checked to lie inside the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDataView;

class CSound {
public:
    CSound() = default;
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Frees the names, the data and the legacy slot; back to the defaults.
    void Reset();
    bool LoadFromChunk(CDataView& view, uint32_t record);
    // A sound file of the save area or the bundle; registers at once with
    // preload. False (and an empty asset) when the file is found nowhere or
    // cannot be read.
    bool LoadFromFile(const char* path, int32_t kind, bool preload);
    void PrepareIfPreload();
    // The legacy slot, registering first when there is none (-1 when the
    // sound has no data to play).
    int32_t GetSoundId();
    void Discard();

    void SetAudioData(const uint8_t* data, size_t length) {
        m_audioData = data;
        m_audioLength = length;
    }

    int32_t m_kind = -1;
    std::string m_extension;
    std::string m_fileName;
    bool m_preload = true;
    int32_t m_effects = 0;
    double m_volume = 1.0;
    double m_pan = 0.0;
    int32_t m_audioIndex = -1;

private:
    void Register();

    std::vector<uint8_t> m_stream;  // the file bytes of a run-time sound
    bool m_hasStream = false;
    int32_t m_slot = -1;
    const uint8_t* m_audioData = nullptr;  // into the data image
    size_t m_audioLength = 0;
};

// The legacy sound list.
bool Sound_Init(CDataView& view);  // "SOND"
bool Wave_Init(CDataView& view);   // "AUDO"
// Registers every preloaded sound (preparation).
void SoundAssets_Prepare();
void SoundAssets_Clear();
int32_t SoundAssets_Count();
CSound* SoundAssets_Data(int32_t index);
const char* SoundAssets_GetName(int32_t index);
int32_t SoundAssets_Find(const char* name);
// sound_add: a new slot named after the file; -1 when the load fails (the
// slot stays, holding the empty asset).
int32_t SoundAssets_Add(const char* file, int32_t kind, bool preload);
bool SoundAssets_Replace(int32_t index, const char* file, int32_t kind, bool preload);
bool SoundAssets_Delete(int32_t index);

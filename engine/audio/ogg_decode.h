// Ogg Vorbis decoding with Tremor (the integer decoder, through vorbisfile):
// the in-memory stream callbacks, stream information and whole-sound
// decoding. Streaming with threads is in ogg_audio.h.
#pragma once

#include <tremor/ivorbisfile.h>

#include <cstdint>
#include <string>

#include "engine/audio/al.h"

struct CAudioSound;

// A read position over Ogg bytes in memory (the callbacks' data source).
struct OggMemSource {
    const uint8_t* data = nullptr;
    uint32_t length = 0;
    uint32_t offset = 0;
};

size_t OggMemRead(void* destination, size_t size, size_t count, void* source);
// origin 0 from the start, 1 from the read offset, 2 from the end; a position
// outside 0 .. length puts the offset at the end and answers -1.
int OggMemSeek(void* source, ogg_int64_t offset, int origin);
int OggMemClose(void* source);
long OggMemTell(void* source);
extern const ov_callbacks kOggMemCallbacks;

// Opens a decoder over memory or a file; 0 or the vorbisfile error (a file
// that cannot be opened gives OV_EREAD). A stream of more than two channels is
// refused (OV_EIMPL): the library plays mono and stereo only.
int OggOpenMemory(OggVorbis_File* vf, OggMemSource* source);
int OggOpenFile(OggVorbis_File* vf, const char* path);
// A streamed sound's file: its name mapped into the bundle, else the name
// as given; left unresolved when neither is a file.
void ResolveStreamedPath(CAudioSound* sound);

// ResolveStreamedPath, then ReadOggSoundInfo.
void GetOggSoundInfo(CAudioSound* sound);
// Rate, channels, total samples and length in seconds of the sound's stream.
void ReadOggSoundInfo(CAudioSound* sound);
// The whole sound decoded into one new library buffer (16-bit), or 0. The
// samples (VT_ALLOC) stay the caller's until it hands them to the buffer
// with alBufferOwnData.
ALuint DecompressOgg(CAudioSound* sound);

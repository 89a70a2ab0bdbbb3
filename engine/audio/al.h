// The engine's audio library: the subset of the OpenAL 1.1 interface the
// sound engine uses (context, listener, sources, buffers, devices), mixed in
// software. Names and numeric values are the standard's; four operations and
// three source properties are additions of ours (marked below).
//
// Every operation works on the one current context and locks its recursive
// mutex "ALC" for its whole duration, so the mixer (which holds it for a whole
// block) never sees a half-made change. Errors are never fatal: a failing call
// latches its code in the context, read once by alGetError.
#pragma once

#include <cstdint>

using ALuint = uint32_t;
using ALint = int32_t;
using ALenum = int32_t;
using ALsizei = int32_t;
using ALfloat = float;
using ALboolean = bool;

constexpr ALenum AL_NO_ERROR = 0;
constexpr ALenum AL_INVALID_NAME = 0xA001;
constexpr ALenum AL_INVALID_ENUM = 0xA002;
constexpr ALenum AL_INVALID_VALUE = 0xA003;

constexpr ALenum AL_NONE = 0;
constexpr ALenum AL_SOURCE_RELATIVE = 0x202;
constexpr ALenum AL_CONE_INNER_ANGLE = 0x1001;
constexpr ALenum AL_CONE_OUTER_ANGLE = 0x1002;
constexpr ALenum AL_PITCH = 0x1003;
constexpr ALenum AL_POSITION = 0x1004;
constexpr ALenum AL_DIRECTION = 0x1005;
constexpr ALenum AL_VELOCITY = 0x1006;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_GAIN = 0x100A;
constexpr ALenum AL_MIN_GAIN = 0x100D;
constexpr ALenum AL_MAX_GAIN = 0x100E;
constexpr ALenum AL_ORIENTATION = 0x100F;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_INITIAL = 0x1011;
constexpr ALenum AL_PLAYING = 0x1012;
constexpr ALenum AL_PAUSED = 0x1013;
constexpr ALenum AL_STOPPED = 0x1014;
constexpr ALenum AL_BUFFERS_QUEUED = 0x1015;
constexpr ALenum AL_BUFFERS_PROCESSED = 0x1016;
constexpr ALenum AL_REFERENCE_DISTANCE = 0x1020;
constexpr ALenum AL_ROLLOFF_FACTOR = 0x1021;
constexpr ALenum AL_CONE_OUTER_GAIN = 0x1022;
constexpr ALenum AL_MAX_DISTANCE = 0x1023;
constexpr ALenum AL_SEC_OFFSET = 0x1024;
constexpr ALenum AL_SAMPLE_OFFSET = 0x1025;
constexpr ALenum AL_BYTE_OFFSET = 0x1026;
constexpr ALenum AL_SOURCE_TYPE = 0x1027;
constexpr ALenum AL_UNDETERMINED = 0x1030;
constexpr ALenum AL_FREQUENCY = 0x2001;
constexpr ALenum AL_BITS = 0x2002;
constexpr ALenum AL_CHANNELS = 0x2003;
constexpr ALenum AL_SIZE = 0x2004;
constexpr ALenum AL_DOPPLER_FACTOR = 0xC000;  // per source (ours)
constexpr ALenum AL_DISTANCE_MODEL = 0xD000;
constexpr ALenum AL_INVERSE_DISTANCE = 0xD001;
constexpr ALenum AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr ALenum AL_LINEAR_DISTANCE = 0xD003;
constexpr ALenum AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr ALenum AL_EXPONENT_DISTANCE = 0xD005;
constexpr ALenum AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr ALenum AL_NON_POSITIONAL = 0xE000;  // ours

constexpr ALenum AL_FORMAT_MONO8 = 0x1100;
constexpr ALenum AL_FORMAT_MONO16 = 0x1101;
constexpr ALenum AL_FORMAT_STEREO8 = 0x1102;
constexpr ALenum AL_FORMAT_STEREO16 = 0x1103;
constexpr ALenum AL_FORMAT_QUAD8 = 0x1204;
constexpr ALenum AL_FORMAT_QUAD16 = 0x1205;
constexpr ALenum AL_FORMAT_QUAD32 = 0x1206;
constexpr ALenum AL_FORMAT_51CHN8 = 0x120A;
constexpr ALenum AL_FORMAT_51CHN16 = 0x120B;
constexpr ALenum AL_FORMAT_51CHN32 = 0x120C;
constexpr ALenum AL_FORMAT_61CHN8 = 0x120D;
constexpr ALenum AL_FORMAT_61CHN16 = 0x120E;
constexpr ALenum AL_FORMAT_61CHN32 = 0x120F;
constexpr ALenum AL_FORMAT_71CHN8 = 0x1210;
constexpr ALenum AL_FORMAT_71CHN16 = 0x1211;
constexpr ALenum AL_FORMAT_71CHN32 = 0x1212;
constexpr ALenum AL_FORMAT_QUAD8_EXT = 0x10004;
constexpr ALenum AL_FORMAT_QUAD16_EXT = 0x10005;
constexpr ALenum AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr ALenum AL_FORMAT_MONO_DOUBLE = 0x10012;
constexpr ALenum AL_FORMAT_STEREO_DOUBLE = 0x10013;

// Channel count and bytes per sample of a format code; 0 for codes not listed.
int FormatChannelCount(ALenum format);
int FormatSampleBytes(ALenum format);

struct ALContextRecord;
struct ALCdevice_struct;
using ALCcontext = ALContextRecord;
using ALCdevice = ALCdevice_struct;

// --- Context ------------------------------------------------------------------
ALCcontext* alcCreateContext(ALCdevice* device);
bool alcMakeContextCurrent(ALCcontext* context);
// Releases the context with its sources, buffers and mutex.
void alcDestroyContext(ALCcontext* context);
ALCdevice* alcGetContextsDevice(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALenum alGetError();

// --- Buffers ------------------------------------------------------------------
void alGenBuffers(ALsizei n, ALuint* ids);
// Detaches every deleted buffer from the sources that play or queue it.
void alDeleteBuffers(ALsizei n, const ALuint* ids);
bool alIsBuffer(ALuint id);
// The buffer refers to data (no copy) until it is deleted or given new data.
void alBufferData(ALuint id, ALenum format, const void* data, ALsizei size, ALsizei frequency);
// Ours: the buffer frees its data (VT_FREE) when deleted.
void alBufferOwnData(ALuint id);
// Ours: a debug name for the overlay.
void alBufferName(ALuint id, const char* text);
void alGetBufferi(ALuint id, ALenum parameter, ALint* value);

// --- Sources ------------------------------------------------------------------
void alGenSources(ALsizei n, ALuint* ids);
void alDeleteSources(ALsizei n, const ALuint* ids);
bool alIsSource(ALuint id);
void alSourcePlay(ALuint id);
void alSourceStop(ALuint id);
void alSourcePause(ALuint id);
// Ours: the source's listener mask; and the mask alSourcePlay gives a source.
void alSourceListenerMask(ALuint id, ALint mask);
void alSetPlayListenerMask(ALint mask);
void alSourceQueueBuffers(ALuint id, ALsizei n, const ALuint* buffers);
void alSourceUnqueueBuffers(ALuint id, ALsizei n, ALuint* buffers);
void alSourcef(ALuint id, ALenum parameter, ALfloat value);
void alSource3f(ALuint id, ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alSourcei(ALuint id, ALenum parameter, ALint value);
void alGetSourcef(ALuint id, ALenum parameter, ALfloat* value);
void alGetSourcei(ALuint id, ALenum parameter, ALint* value);

// --- Listener -----------------------------------------------------------------
void alListenerf(ALenum parameter, ALfloat value);
void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alListenerfv(ALenum parameter, const ALfloat* values);
void alDistanceModel(ALenum model);

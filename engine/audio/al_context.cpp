// Sections: [formats] [context] [buffers] [sources: lifecycle and queue]
//           [source properties] [listener]
//
// Sources and buffers live in doubly linked lists in creation order; lookups
// walk them from the head. Deleted sources go to a free list and come back,
// with their id and properties, from the next alGenSources. Buffer ids are
// never reused.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/al_records.h"
#include "engine/runtime/memory_manager.h"

// Holds the source, buffer and listener state that calls change and the mixer plays from. A
// typical call locks the current context, finds a record by id, checks its arguments and only then
// writes, so a call that latches an error leaves the record as it was. A context has to be created
// and made current first; without one the calls change nothing. Buffers reach a source either
// directly through AL_BUFFER or through its queue, and deleting one has to undo both.
ALLibraryState ALLibrary;

// [formats] -------------------------------------------------------------------

int FormatChannelCount(ALenum format) {
    // alBufferData refuses the codes with more than two channels, so supporting a wider format
    // means extending its switch as well.
    switch (format) {
        case AL_FORMAT_MONO8: case AL_FORMAT_MONO16: case AL_FORMAT_MONO_FLOAT32:
        case AL_FORMAT_MONO_DOUBLE:
            return 1;
        case AL_FORMAT_STEREO8: case AL_FORMAT_STEREO16: case AL_FORMAT_STEREO_FLOAT32:
        case AL_FORMAT_STEREO_DOUBLE:
            return 2;
        case AL_FORMAT_QUAD8: case AL_FORMAT_QUAD16: case AL_FORMAT_QUAD32:
        case AL_FORMAT_QUAD8_EXT: case AL_FORMAT_QUAD16_EXT:
            return 4;
        case AL_FORMAT_51CHN8: case AL_FORMAT_51CHN16: case AL_FORMAT_51CHN32:
            return 6;
        case AL_FORMAT_61CHN8: case AL_FORMAT_61CHN16: case AL_FORMAT_61CHN32:
            return 7;
        case AL_FORMAT_71CHN8: case AL_FORMAT_71CHN16: case AL_FORMAT_71CHN32:
            return 8;
        default:
            return 0;
    }
}

// Times the channel count this gives the frame size, for example 2 x 2 = 4 bytes for
// AL_FORMAT_STEREO16. The frame sizes listed in alBufferData must agree with that product.
int FormatSampleBytes(ALenum format) {
    switch (format) {
        case AL_FORMAT_MONO8: case AL_FORMAT_STEREO8: case AL_FORMAT_QUAD8:
        case AL_FORMAT_51CHN8: case AL_FORMAT_61CHN8: case AL_FORMAT_71CHN8:
        case AL_FORMAT_QUAD8_EXT:
            return 1;
        case AL_FORMAT_MONO16: case AL_FORMAT_STEREO16: case AL_FORMAT_QUAD16:
        case AL_FORMAT_51CHN16: case AL_FORMAT_61CHN16: case AL_FORMAT_71CHN16:
        case AL_FORMAT_QUAD16_EXT:
            return 2;
        case AL_FORMAT_QUAD32: case AL_FORMAT_51CHN32: case AL_FORMAT_61CHN32:
        case AL_FORMAT_71CHN32: case AL_FORMAT_MONO_FLOAT32: case AL_FORMAT_STEREO_FLOAT32:
            return 4;
        case AL_FORMAT_MONO_DOUBLE: case AL_FORMAT_STEREO_DOUBLE:
            return 8;
        default:
            return 0;
    }
}

// [context] -------------------------------------------------------------------

namespace {

// Locks the current context for one call; Ctx() is null without one.
class Locked {
public:
    // The pointer is loaded once and kept, so the destructor unlocks the context that was locked
    // even if another one becomes current during the call.
    Locked() : m_c(ALLibrary.current.load(std::memory_order_acquire)) {
        if (m_c) m_c->mutex.Lock();
    }
    // Runs on every way out of a call, which is what lets the functions below return early.
    ~Locked() {
        if (m_c) m_c->mutex.Unlock();
    }
    ALContextRecord* Ctx() const { return m_c; }
    // A newer error replaces one that has not been read yet. Being void, it can stand in the
    // return statement of a void function.
    void Error(ALenum code) const {
        if (m_c) m_c->errorCode = code;
    }

private:
    ALContextRecord* m_c;
};

// Bit 1 of flags is set by alBufferOwnData; without it the sample data stays the caller's. The
// record must already be out of the context's list and off every source.
void FreeBuffer(ALBufferRecord* b) {
    if (b->flags & 1) VT_FREE(const_cast<uint8_t*>(b->data));
    delete[] b->name;
    delete b;
}

}  // namespace

// Takes no lock itself, so the caller holds it. A null context is accepted, which lets callers
// pass l.Ctx() unchecked. Deleted sources sit on the free list and are not found here.
ALSourceRecord* AL_FindSource(ALContextRecord* c, ALuint id) {
    if (!c) return nullptr;
    for (ALSourceRecord* s = c->firstSource; s; s = s->next)
        if (s->id == id) return s;
    return nullptr;
}

ALBufferRecord* AL_FindBuffer(ALContextRecord* c, ALuint id) {
    // Id 0 means no buffer; alSourcei relies on this to take a buffer off a source.
    if (!c || id == 0) return nullptr;
    for (ALBufferRecord* b = c->firstBuffer; b; b = b->next)
        if (b->id == id) return b;
    return nullptr;
}

ALCcontext* alcCreateContext(ALCdevice* device) {
    // The new context is not current until alcMakeContextCurrent is called. The device is only
    // referred to, and alcDestroyContext does not delete it.
    ALContextRecord* c = new ALContextRecord;
    c->device = device;
    return c;
}

bool alcMakeContextCurrent(ALCcontext* context) {
    // The release store pairs with the acquire loads elsewhere, so a thread that sees the pointer
    // also sees the context's fields filled in. Null is allowed and leaves no context current.
    ALLibrary.current.store(context, std::memory_order_release);
    return true;
}

void alcDestroyContext(ALCcontext* context) {
    if (!context) return;
    // Withdrawn before anything is freed, so that later calls find no context. No lock is taken,
    // so the caller must make sure that no call or mixer block is still using it.
    if (ALLibrary.current.load() == context) ALLibrary.current.store(nullptr);
    for (ALSourceRecord* s = context->firstSource; s;) {
        ALSourceRecord* next = s->next;
        delete s;
        s = next;
    }
    // Deleted sources are in no other list, so they need a walk of their own. As in the other
    // loops, next is read before the record is freed.
    for (ALSourceRecord* s = context->freeSources; s;) {
        ALSourceRecord* next = s->next;
        delete s;
        s = next;
    }
    for (ALBufferRecord* b = context->firstBuffer; b;) {
        ALBufferRecord* next = b->next;
        // Not a plain delete: the buffer's name and any data it owns have to go too.
        FreeBuffer(b);
        b = next;
    }
    delete context;
}

ALCdevice* alcGetContextsDevice(ALCcontext* context) {
    return context ? context->device : nullptr;
}

ALCcontext* alcGetCurrentContext() {
    return ALLibrary.current.load(std::memory_order_acquire);
}

ALenum alGetError() {
    Locked l;
    if (!l.Ctx()) return AL_NO_ERROR;
    // Reading and clearing happen under one lock, so an error latched by another thread cannot be
    // lost between the two.
    const ALenum code = l.Ctx()->errorCode;
    l.Ctx()->errorCode = AL_NO_ERROR;
    return code;
}

// [buffers] -------------------------------------------------------------------

void alGenBuffers(ALsizei n, ALuint* ids) {
    Locked l;
    ALContextRecord* c = l.Ctx();
    // A count of 0 is valid even with null ids and does nothing.
    if (!c || n < 0 || (n > 0 && !ids)) return l.Error(AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; ++i) {
        ALBufferRecord* b = new ALBufferRecord;
        b->id = c->nextBufferId++;
        // Appending at the tail keeps the list in creation order.
        b->prev = c->lastBuffer;
        if (c->lastBuffer) c->lastBuffer->next = b;
        else c->firstBuffer = b;
        c->lastBuffer = b;
        ids[i] = b->id;
    }
}

namespace {

// Takes b out of the one queue it is in and off every source that plays it,
// so that no source is left pointing at a freed buffer.
void DetachBuffer(ALContextRecord* c, ALBufferRecord* b) {
    // Every source is visited because AL_BUFFER can make one buffer current on several sources,
    // though its links allow it in only one queue.
    for (ALSourceRecord* s = c->firstSource; s; s = s->next) {
        // The buffer does not record which source queues it, so the queue is searched first;
        // relinking against the wrong source would damage that source's head or tail.
        bool queued = false;
        for (ALBufferRecord* q = s->queueHead; q; q = q->queueNext)
            if (q == b) queued = true;
        if (queued) {
            // Must precede the unlinking, which clears queueNext. With A, B, C queued and B
            // current, deleting B makes C current and links A to C.
            if (s->currentBuffer == b) s->currentBuffer = b->queueNext;
            if (b->queuePrev) b->queuePrev->queueNext = b->queueNext;
            else s->queueHead = b->queueNext;
            if (b->queueNext) b->queueNext->queuePrev = b->queuePrev;
            else s->queueTail = b->queuePrev;
            b->queueNext = b->queuePrev = nullptr;
            if (s->buffersQueued > 0) --s->buffersQueued;
            // Keeps processed at or below queued: with 3 queued and all 3 processed, deleting one
            // leaves 2 and 2.
            if (s->buffersProcessed > static_cast<int32_t>(s->buffersQueued))
                s->buffersProcessed = static_cast<int32_t>(s->buffersQueued);
        }
        // Catches sources that were given the buffer through AL_BUFFER and do not have it in their
        // queue.
        if (s->currentBuffer == b) s->currentBuffer = nullptr;
        // A source with nothing left to play is stopped and rewound, so its state does not go on
        // reporting AL_PLAYING.
        if (!s->currentBuffer && s->state == AL_PLAYING) {
            s->state = AL_STOPPED;
            s->playPosition = 0;
        }
    }
}

}  // namespace

void alDeleteBuffers(ALsizei n, const ALuint* ids) {
    Locked l;
    ALContextRecord* c = l.Ctx();
    if (!c || n <= 0 || !ids) return;
    for (ALsizei i = 0; i < n; ++i) {
        ALBufferRecord* b = AL_FindBuffer(c, ids[i]);
        // Unknown ids are skipped without an error. An id listed twice is therefore harmless, as
        // the second search finds nothing.
        if (!b) continue;
        // Detaching comes before the free, while the queue links can still be read.
        DetachBuffer(c, b);
        if (b->prev) b->prev->next = b->next;
        else c->firstBuffer = b->next;
        if (b->next) b->next->prev = b->prev;
        else c->lastBuffer = b->prev;
        FreeBuffer(b);
    }
}

bool alIsBuffer(ALuint id) {
    Locked l;
    return AL_FindBuffer(l.Ctx(), id) != nullptr;
}

void alBufferData(ALuint id, ALenum format, const void* data, ALsizei size, ALsizei frequency) {
    Locked l;
    ALBufferRecord* b = AL_FindBuffer(l.Ctx(), id);
    if (!b) return l.Error(AL_INVALID_NAME);
    if (size < 1 || frequency < 1) return l.Error(AL_INVALID_VALUE);
    int frame = 0;
    // Bytes per frame, that is, one sample for each channel.
    switch (format) {
        case AL_FORMAT_MONO8: frame = 1; break;
        case AL_FORMAT_MONO16: case AL_FORMAT_STEREO8: frame = 2; break;
        case AL_FORMAT_STEREO16: case AL_FORMAT_MONO_FLOAT32: frame = 4; break;
        case AL_FORMAT_STEREO_FLOAT32: case AL_FORMAT_MONO_DOUBLE: frame = 8; break;
        case AL_FORMAT_STEREO_DOUBLE: frame = 16; break;
        default: return l.Error(AL_INVALID_ENUM);
    }
    // Only whole frames are accepted: for AL_FORMAT_STEREO16, 6 bytes are refused and 8 bytes give
    // a frameCount of 2.
    if (size % frame != 0) return l.Error(AL_INVALID_VALUE);
    b->data = static_cast<const uint8_t*>(data);
    b->size = static_cast<uint32_t>(size);
    b->format = format;
    b->frequency = frequency;
    b->frameCount = static_cast<uint32_t>(size / frame);
}

void alBufferOwnData(ALuint id) {
    Locked l;
    ALBufferRecord* b = AL_FindBuffer(l.Ctx(), id);
    if (!b) return l.Error(AL_INVALID_NAME);
    // The flag belongs to the buffer and stays set across later alBufferData calls, so whatever
    // pointer it holds when deleted must be one that VT_FREE can release.
    b->flags |= 1;
}

void alBufferName(ALuint id, const char* text) {
    Locked l;
    ALBufferRecord* b = AL_FindBuffer(l.Ctx(), id);
    if (!b || !text) return;
    // The text is copied, so the caller keeps its own string; an earlier name is released first.
    delete[] b->name;
    const size_t n = std::strlen(text);
    b->name = new char[n + 1];
    std::memcpy(b->name, text, n + 1);
}

void alGetBufferi(ALuint id, ALenum parameter, ALint* value) {
    Locked l;
    if (!value) return l.Error(AL_INVALID_VALUE);
    ALBufferRecord* b = AL_FindBuffer(l.Ctx(), id);
    if (!b) return l.Error(AL_INVALID_NAME);
    switch (parameter) {
        case AL_FREQUENCY: *value = b->frequency; break;
        // Bits of one sample, not of a frame: AL_FORMAT_STEREO16 gives 16, with 2 channels
        // reported separately.
        case AL_BITS: *value = 8 * FormatSampleBytes(b->format); break;
        case AL_CHANNELS: *value = FormatChannelCount(b->format); break;
        case AL_SIZE: *value = static_cast<ALint>(b->size); break;
        default: l.Error(AL_INVALID_ENUM);
    }
}

// [sources: lifecycle and queue] ----------------------------------------------

void alGenSources(ALsizei n, ALuint* ids) {
    Locked l;
    ALContextRecord* c = l.Ctx();
    if (!c) return;
    if (n < 0 || (n > 0 && !ids)) return l.Error(AL_INVALID_VALUE);
    for (ALsizei i = 0; i < n; ++i) {
        // The free list is a stack. If sources 1 and then 3 are deleted, the next two requests
        // return 3 and then 1; new ids are made only when it is empty.
        ALSourceRecord* s = c->freeSources;
        if (s) {
            c->freeSources = s->next;
        } else {
            s = new ALSourceRecord;
            s->id = c->nextSourceId++;
        }
        // next linked the record into the free list until now; left uncleared, the live list would
        // run on into the deleted sources.
        s->next = nullptr;
        s->prev = c->lastSource;
        if (c->lastSource) c->lastSource->next = s;
        else c->firstSource = s;
        c->lastSource = s;
        ids[i] = s->id;
    }
}

void alDeleteSources(ALsizei n, const ALuint* ids) {
    Locked l;
    ALContextRecord* c = l.Ctx();
    if (!c || n <= 0 || !ids) return;
    for (ALsizei i = 0; i < n; ++i) {
        ALSourceRecord* s = AL_FindSource(c, ids[i]);
        if (!s) continue;
        // Unlinking has to finish first, since next is then reused as the free-list link.
        if (s->prev) s->prev->next = s->next;
        else c->firstSource = s->next;
        if (s->next) s->next->prev = s->prev;
        else c->lastSource = s->prev;
        s->prev = nullptr;
        s->next = c->freeSources;
        // The record stays allocated until it is handed out again or the context is destroyed.
        c->freeSources = s;
    }
}

bool alIsSource(ALuint id) {
    Locked l;
    return AL_FindSource(l.Ctx(), id) != nullptr;
}

void alSourcePlay(ALuint id) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    // Saved before it is overwritten, because it decides below whether playback resumes or
    // restarts.
    const ALenum before = s->state;
    s->state = AL_PLAYING;
    // Overwrites the source's own mask, so alSourceListenerMask has to be called after
    // alSourcePlay to have a lasting effect.
    s->listenerMask = l.Ctx()->playListenerMask;
    s->playTimeStamp = ALLibrary.frameTimeStamp.load(std::memory_order_relaxed);
    s->justStarted = 1;
    // Only a paused source keeps its place. Playing one that is already playing starts it again
    // from frame 0.
    if (before != AL_PAUSED) {
        s->playPosition = 0;
        s->positionFraction = 0;
    }
    s->framesMixedLastBlock = 0;
}

void alSourceStop(ALuint id) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    s->state = AL_STOPPED;
    // Counts the whole queue as processed, so that alSourceUnqueueBuffers can then take back every
    // buffer.
    s->buffersProcessed = static_cast<int32_t>(s->buffersQueued);
}

void alSourcePause(ALuint id) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    // The position is left alone, which is what alSourcePlay resumes from.
    s->state = AL_PAUSED;
}

void alSourceListenerMask(ALuint id, ALint mask) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    s->listenerMask = mask;
}

void alSetPlayListenerMask(ALint mask) {
    ALContextRecord* c = ALLibrary.current.load(std::memory_order_acquire);
    // Affects later plays only; a source that is already playing keeps the mask it was given.
    if (c) c->playListenerMask = mask;
}

void alSourceQueueBuffers(ALuint id, ALsizei n, const ALuint* buffers) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    if (n <= 0 || !buffers) return;
    for (ALsizei i = 0; i < n; ++i) {
        ALBufferRecord* b = AL_FindBuffer(l.Ctx(), buffers[i]);
        // An unknown id is left out and not counted; the others are still queued.
        if (!b) continue;
        // The links live in the buffer itself, so it must not be in a queue already: queuing it
        // again would overwrite the links that hold the other queue together.
        b->queueNext = nullptr;
        b->queuePrev = s->queueTail;
        if (s->queueTail) s->queueTail->queueNext = b;
        else s->queueHead = b;
        s->queueTail = b;
        ++s->buffersQueued;
    }
    // A source without a buffer starts at the head of its queue. After A and B are queued on an
    // empty source, A is current, and adding C does not change that.
    if (!s->currentBuffer) s->currentBuffer = s->queueHead;
}

void alSourceUnqueueBuffers(ALuint id, ALsizei n, ALuint* buffers) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    // The request is met in full or refused in full: asking for 3 when 2 are processed removes
    // none.
    if (n < 0 || s->buffersProcessed < n || (n > 0 && !buffers)) return l.Error(AL_INVALID_VALUE);
    // Taken from the head, so the ids come back in the order they were queued.
    for (ALsizei i = 0; i < n && s->queueHead; ++i) {
        ALBufferRecord* b = s->queueHead;
        buffers[i] = b->id;
        s->queueHead = b->queueNext;
        if (s->queueHead) s->queueHead->queuePrev = nullptr;
        else s->queueTail = nullptr;
        // Cleared links make the buffer ready to be queued again, on this source or another.
        b->queueNext = b->queuePrev = nullptr;
        // With no current buffer, the next alSourceQueueBuffers call picks the new head.
        if (s->currentBuffer == b) s->currentBuffer = nullptr;
        --s->buffersQueued;
        --s->buffersProcessed;
    }
}

// [source properties] ---------------------------------------------------------

namespace {

bool InRange(float v, float lo, float hi) {
    return v >= lo && v <= hi;  // false for NaN
}

// A play position in frames from a non-negative count, held at the largest
// the position can store (an offset far past any buffer then wraps or ends
// as the mixer advances it).
uint32_t PositionFrames(double frames) {
    // A double holds this value exactly, while a float would round it up to 4294967296. The test
    // also guards the cast, which is undefined for values out of range.
    constexpr double kMost = 4294967295.0;
    return frames < kMost ? static_cast<uint32_t>(frames) : 4294967295u;
}

// An integer property read of a non-negative double, held at the largest
// int32.
ALint HeldInt(double v) {
    // The cast drops the fraction, so 2.9 reads as 2.
    return v < 2147483647.0 ? static_cast<ALint>(v) : 2147483647;
}

}  // namespace

void alSourcef(ALuint id, ALenum parameter, ALfloat value) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return;
    // The largest finite float, so infinity is refused even where there is no tighter limit.
    constexpr float kAny = 3.4028235e38f;
    // The switch only picks the target and its range; one shared check and store follow. The field
    // stays null for the offsets, which need converting first.
    float* field = nullptr;
    float lo = 0, hi = kAny;
    switch (parameter) {
        case AL_CONE_INNER_ANGLE: field = &s->coneInnerAngle; hi = 360; break;
        case AL_CONE_OUTER_ANGLE: field = &s->coneOuterAngle; hi = 360; break;
        case AL_PITCH: field = &s->pitch; break;
        case AL_GAIN: field = &s->gain; break;
        case AL_MIN_GAIN: field = &s->minGain; hi = 1; break;
        case AL_MAX_GAIN: field = &s->maxGain; hi = 1; break;
        case AL_REFERENCE_DISTANCE: field = &s->referenceDistance; break;
        case AL_ROLLOFF_FACTOR: field = &s->rolloffFactor; break;
        case AL_CONE_OUTER_GAIN: field = &s->coneOuterGain; hi = 1; break;
        case AL_MAX_DISTANCE: field = &s->maxDistance; break;
        case AL_DOPPLER_FACTOR: field = &s->dopplerFactor; hi = 1; break;
        case AL_SEC_OFFSET: case AL_SAMPLE_OFFSET: case AL_BYTE_OFFSET: break;
        default: return l.Error(AL_INVALID_ENUM);
    }
    if (!InRange(value, lo, hi)) return l.Error(AL_INVALID_VALUE);
    // A pitch of 0 passes the range check but is stored as 0.001, so the stored pitch is always
    // above zero.
    if (field) {
        *field = parameter == AL_PITCH ? std::max(value, 0.001f) : value;
    } else if (parameter == AL_SEC_OFFSET) {
        // The sample rate comes from the current buffer, so an offset in seconds has no meaning
        // without one.
        if (!s->currentBuffer) return l.Error(AL_INVALID_VALUE);
        // 0.5 s at 44100 Hz is frame 22050. The product is taken in double because a float cannot
        // hold every whole number above 16777216.
        s->playPosition = PositionFrames(static_cast<double>(s->currentBuffer->frequency) * value);
    } else if (parameter == AL_SAMPLE_OFFSET) {
        s->playPosition = PositionFrames(value);
    }
}

void alSource3f(ALuint id, ALenum parameter, ALfloat x, ALfloat y, ALfloat z) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return;
    // The three vector properties share one store through a pointer to the chosen array; any other
    // parameter leaves it null and is an error.
    float* v = parameter == AL_POSITION    ? s->position
               : parameter == AL_DIRECTION ? s->direction
               : parameter == AL_VELOCITY  ? s->velocity
                                           : nullptr;
    if (!v) return l.Error(AL_INVALID_ENUM);
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void alSourcei(ALuint id, ALenum parameter, ALint value) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return;
    switch (parameter) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
            // Strictly 0 or 1 here, whereas AL_NON_POSITIONAL below takes any non-zero value as
            // true.
            if (value != 0 && value != 1) return l.Error(AL_INVALID_VALUE);
            (parameter == AL_LOOPING ? s->looping : s->relative) = static_cast<uint8_t>(value);
            return;
        case AL_BUFFER: {
            // A playing or paused source keeps its buffer, as its position counts frames of that
            // buffer; stop it first.
            if (s->state != AL_STOPPED && s->state != AL_INITIAL) return l.Error(AL_INVALID_VALUE);
            // Id 0 or an unknown id gives null, which takes the buffer off the source without an
            // error.
            ALBufferRecord* b = AL_FindBuffer(l.Ctx(), static_cast<ALuint>(value));
            s->currentBuffer = b;
            s->playPosition = 0;
            if (!b) s->buffersProcessed = 0;
            return;
        }
        case AL_DISTANCE_MODEL:
            s->distanceModel = value;
            return;
        case AL_NON_POSITIONAL:
            s->nonPositional = value != 0;
            return;
        default:
            return l.Error(AL_INVALID_ENUM);
    }
}

namespace {

// The play position in seconds, or in frames, while playing or paused.
double Offset(const ALSourceRecord* s, bool seconds) {
    // alSourceStop leaves playPosition as it was, so this test is what makes a stopped source
    // report 0.
    if (s->state != AL_PLAYING && s->state != AL_PAUSED) return 0;
    if (!seconds) return s->playPosition;
    if (!s->currentBuffer || s->currentBuffer->frequency <= 0) return 0;
    // Frame 22050 at 44100 Hz gives 0.5.
    return static_cast<double>(s->playPosition) / s->currentBuffer->frequency;
}

// The float-valued properties as stored; false for another parameter.
bool FloatProperty(const ALSourceRecord* s, ALenum parameter, float* out) {
    // Shared by both getters. Float properties missing here, such as AL_PITCH and AL_GAIN, are
    // handled by alGetSourcef alone, and alGetSourcei answers them with AL_INVALID_ENUM.
    switch (parameter) {
        case AL_CONE_INNER_ANGLE: *out = s->coneInnerAngle; return true;
        case AL_CONE_OUTER_ANGLE: *out = s->coneOuterAngle; return true;
        case AL_REFERENCE_DISTANCE: *out = s->referenceDistance; return true;
        case AL_ROLLOFF_FACTOR: *out = s->rolloffFactor; return true;
        case AL_MAX_DISTANCE: *out = s->maxDistance; return true;
        case AL_DOPPLER_FACTOR: *out = s->dopplerFactor; return true;
        default: return false;
    }
}

}  // namespace

void alGetSourcef(ALuint id, ALenum parameter, ALfloat* value) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    if (!value) return l.Error(AL_INVALID_VALUE);
    if (FloatProperty(s, parameter, value)) return;
    switch (parameter) {
        case AL_PITCH: *value = s->pitch; break;
        // Reads a different field from the gain that alSourcef writes, so a get after a set need
        // not return the same number.
        case AL_GAIN: *value = s->appliedGain; break;
        case AL_MIN_GAIN: *value = s->minGain; break;
        case AL_MAX_GAIN: *value = s->maxGain; break;
        case AL_CONE_OUTER_GAIN: *value = s->coneOuterGain; break;
        case AL_SEC_OFFSET: *value = static_cast<float>(Offset(s, true)); break;
        case AL_SAMPLE_OFFSET: *value = static_cast<float>(Offset(s, false)); break;
        case AL_BYTE_OFFSET: *value = 0; break;
        default: l.Error(AL_INVALID_ENUM);
    }
}

void alGetSourcei(ALuint id, ALenum parameter, ALint* value) {
    Locked l;
    ALSourceRecord* s = AL_FindSource(l.Ctx(), id);
    if (!s) return l.Error(AL_INVALID_NAME);
    if (!value) return l.Error(AL_INVALID_VALUE);
    float f = 0;
    // Floats are cut to whole numbers: a cone angle of 359.9 reads as 359, and a huge distance is
    // held at 2147483647.
    if (FloatProperty(s, parameter, &f)) {
        *value = HeldInt(f);
        return;
    }
    switch (parameter) {
        case AL_SOURCE_RELATIVE: *value = s->relative; break;
        case AL_LOOPING: *value = s->looping; break;
        case AL_SOURCE_STATE: *value = s->state; break;
        case AL_BUFFERS_QUEUED: *value = static_cast<ALint>(s->buffersQueued); break;
        case AL_BUFFERS_PROCESSED: *value = s->buffersProcessed; break;
        case AL_SOURCE_TYPE: *value = s->sourceType; break;
        case AL_DISTANCE_MODEL: *value = s->distanceModel; break;
        // Tells only whether there is a buffer; it does not return the buffer's id.
        case AL_BUFFER: *value = s->currentBuffer ? 1 : 0; break;
        case AL_SAMPLE_OFFSET:
            *value = HeldInt(Offset(s, false));
            break;
        // Whole seconds only: a position of 2.9 s reads as 2.
        case AL_SEC_OFFSET:
            *value = HeldInt(Offset(s, true));
            break;
        case AL_BYTE_OFFSET: *value = 0; break;
        default: l.Error(AL_INVALID_ENUM);
    }
}

// [listener] ------------------------------------------------------------------

void alListenerf(ALenum parameter, ALfloat value) {
    Locked l;
    if (!l.Ctx()) return;
    if (parameter != AL_GAIN) return l.Error(AL_INVALID_ENUM);
    // Written as a negated test so that NaN is refused along with negative values.
    if (!(value >= 0)) return l.Error(AL_INVALID_VALUE);
    l.Ctx()->listenerGain = value;
}

void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z) {
    const float v[3] = {x, y, z};
    // Must be checked before forwarding: AL_ORIENTATION would make alListenerfv read six floats
    // from this array of three, and AL_GAIN would be accepted with x as the gain.
    if (parameter != AL_POSITION && parameter != AL_VELOCITY) {
        Locked l;
        return l.Error(AL_INVALID_ENUM);
    }
    alListenerfv(parameter, v);
}

void alListenerfv(ALenum parameter, const ALfloat* values) {
    Locked l;
    ALContextRecord* c = l.Ctx();
    if (!c) return;
    if (!values) return l.Error(AL_INVALID_VALUE);
    // The parameter decides how many floats are read from values: three for position and velocity,
    // one for gain, six for orientation.
    switch (parameter) {
        case AL_POSITION: std::memcpy(c->listenerPosition, values, sizeof(float) * 3); break;
        case AL_VELOCITY: std::memcpy(c->listenerVelocity, values, sizeof(float) * 3); break;
        case AL_GAIN:
            if (!(values[0] >= 0)) return l.Error(AL_INVALID_VALUE);
            c->listenerGain = values[0];
            break;
        case AL_ORIENTATION:
            // The first three floats are the facing direction and the next three the up vector.
            std::memcpy(c->listenerAt, values, sizeof(float) * 3);
            std::memcpy(c->listenerUp, values + 3, sizeof(float) * 3);
            break;
        default: l.Error(AL_INVALID_ENUM);
    }
}

void alDistanceModel(ALenum model) {
    Locked l;
    if (!l.Ctx()) return;
    // The six model codes run without a gap from 0xD001 to 0xD006, so a range test covers them;
    // AL_NONE lies outside and is allowed separately.
    if (model != AL_NONE && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_CLAMPED))
        return l.Error(AL_INVALID_VALUE);
    // Sets the context's model only; the per-source value set through alSourcei is a separate
    // field.
    l.Ctx()->distanceModel = model;
}

/*
 * Two layout functions read live audio state and append texts and boxes to a list, and one drawing
 * pass sends such a list to the overlay. The source display walks the current context's sources
 * under that context's mutex. The sync group display first asks the library about the group's
 * source, then takes the group's mutex to walk its channels. By the time anything is drawn the
 * layout function has returned, so its lock is released and the list works from its own copies of
 * the strings.
 */
#include "engine/audio/audio_debug_draw.h"

#include <cstdarg>
#include <cstdio>

#include "engine/audio/al.h"
#include "engine/audio/al_records.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/audio_sync_groups.h"
#include "engine/audio/ogg_audio.h"
#include "engine/audio/ogg_sync.h"
#include "engine/graphics/debug_overlay.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlue = 0xFFFF0000u, kOutline = 0x0FF00000u;

void Text(AudioDebugItems& items, float x, float y, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
// Longer text is cut to 511 characters. A format that yields nothing stores an empty string, which
// Draw takes for a box, here one of zero size.
void Text(AudioDebugItems& items, float x, float y, uint32_t colour, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    items.push_back({x, y, 0, 0, colour, text});
}

void Box(AudioDebugItems& items, float x, float y, float w, float h, uint32_t colour) {
    items.push_back({x, y, w, h, colour, {}});
}

float Width(const char* text) {
    return static_cast<float>(DebugOverlay_TextWidth(text, 64));
}

// 0 means the state gets no row. The three listed states have non-zero colours, so AL_DebugItems
// can test for 0 without losing one of them.
uint32_t SourceColour(ALenum state) {
    switch (state) {
    case AL_PLAYING: return kWhite;
    case AL_PAUSED: return 0xFF00FFFFu;
    case AL_STOPPED: return 0xFF0000FFu;
    default: return 0;
    }
}

void Draw(const AudioDebugItems& items) {
    for (const AudioDebugItem& item : items) {
        if (item.text.empty())
            DebugOverlay_DrawRect(item.colour, item.x, item.y, item.w, item.h);
        else
            DebugOverlay_DrawText(kOutline, item.colour, item.x, item.y, "%s", item.text.c_str());
    }
}

}  // namespace

AudioDebugItems AL_DebugItems() {
    AudioDebugItems items;
    ALContextRecord* c = ALLibrary.current.load();
    if (!c) return items;
    // Held until return, since the walk follows raw links from source to source and from buffer to
    // buffer.
    MutexLock lock(c->mutex);
    const float line = static_cast<float>(DebugOverlay.lineHeight);
    // Columns are spaced by measured text. With w3 = 30 and w5 = 50 they start at x 10, 40, 70,
    // 100 and 130, and the name at 180.
    const float w3 = Width("MMM"), w5 = Width("MMMMM"), w8 = Width("MMMMMMMM");
    Text(items, 10, 100, kWhite, "Audio Debug!");
    Text(items, 10, 100 + line, kWhite, "Active Sources");
    float y = 100 + 2 * line;
    for (const ALSourceRecord* s = c->firstSource; s; s = s->next) {
        const uint32_t colour = SourceColour(s->state);
        // Skipping before y advances keeps the rows without gaps.
        if (colour == 0) continue;
        const ALBufferRecord* current = s->currentBuffer;
        Text(items, 10, y, colour, "%d", static_cast<int32_t>(s->id));
        Text(items, 10 + w3, y, colour, "%d", current ? static_cast<int32_t>(current->id) : -1);
        Text(items, 10 + 2 * w3, y, colour, "%d", s->buffersProcessed);
        Text(items, 10 + 3 * w3, y, colour, "%d", static_cast<int32_t>(s->buffersQueued));
        // Gain is shown in 65536ths: 0.5 prints as 32768.
        Text(items, 10 + 4 * w3, y, colour, "%d", static_cast<int32_t>(s->appliedGain * 65536.0f));
        const float nameX = 10 + 4 * w3 + w5;
        Text(items, nameX, y, colour, "%-10s",
             !current ? "none" : current->name ? current->name : "test");
        Text(items, nameX + 2 * w8, y, colour, "%08x", s->playPosition);
        float x = nameX + 3 * w8;
        for (const ALBufferRecord* b = s->queueHead; b; b = b->queueNext, x += 105) {
            Box(items, x, y, 100, line, colour);
            Text(items, x + 40, y, kBlue, "%d", static_cast<int32_t>(b->id));
            // The marker is the share of the buffer already played, in pixels: frame 11025 of
            // 44100 lands 25 pixels in. The frame count test avoids a division by zero.
            if (b == current && b->frameCount > 0)
                Box(items, x + static_cast<float>(s->playPosition * 100.0 / b->frameCount), y, 1,
                    line, kBlue);
        }
        y += line;
    }
    return items;
}

AudioDebugItems Audio_SyncGroupDebugItems() {
    AudioDebugItems items;
    const int32_t count = OggAudio.SyncGroupCount();
    const int32_t index = AudioSyncGroups.debugGroup;
    COggSyncThread* g = OggAudio.SyncGroup(index);
    if (!g) {
        Text(items, 10, 100, kWhite, "Audio Sync Count %d", count);
        return items;
    }
    const float line = static_cast<float>(DebugOverlay.lineHeight);
    // These values are what the display shows if a query writes nothing.
    ALint state = AL_INITIAL, queued = 0, offset = 0;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    // The channels' sounds, rates and lengths are the group thread's own: a
    // display may show them a pass old. Sounds outlive the channels playing
    // them, so their names stay readable.
    MutexLock lock(g->mutex);
    Text(items, 10, 100, kWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails", count,
         index, g->soundsAdded, g->fails);
    // A 16 KB half spans 100 pixels.
    const float channels = g->format == AL_FORMAT_MONO16 ? 1.0f : 2.0f;
    for (ALint i = 0; i < queued; ++i) {
        Box(items, 10 + 105.0f * static_cast<float>(i), 100 + 2 * line, 100, line, kWhite);
        // The offset counts from the start of the queue, so one marker is enough. A mono half is
        // 8192 frames, and 25 / 2048 * 8192 = 100 pixels; a stereo half is 4096 frames, doubled by
        // channels to the same width. Mono offset 12288 gives 150, inside the second box.
        if (i == 0)
            Box(items, 10 + channels * 25.0f / 2048.0f * static_cast<float>(offset),
                100 + 2 * line, 1, line, kBlue);
    }
    Text(items, 10, 100 + 3 * line, kWhite, "%d buffers queued", queued);
    const bool started = state == AL_PLAYING || state == AL_PAUSED || state == AL_STOPPED;
    float y = 100 + 4 * line;
    for (size_t i = 0; i < g->channels.size(); ++i, y += line) {
        const SOggChannel& ch = *g->channels[i];
        // The decoder's length, as the group's thread recorded it when it
        // opened the sound (the decoder itself is the thread's alone).
        const long long length = ch.lengthFrames == INT64_MAX ? 0 : ch.lengthFrames;
        const float gain = ch.current ? ch.current->gain : 0.0f;
        uint32_t colour = 0xFF00FFFFu;
        // The first colour stays for a source that has not started. While playing, green and red
        // tell audible channels from those at gain 0.01 or less, including channels without a
        // sound.
        if (state == AL_PLAYING) colour = gain > 0.01f ? 0xFF00FF00u : 0xFF0000FFu;
        if (state == AL_PAUSED) colour = 0xFFFF0000u;
        if (state == AL_STOPPED) colour = 0xFFFF00FFu;
        // The last number is the position within the current pass of the loop: 100000 decoded
        // frames over a length of 44100 show 11800. With length 0 the plain count is shown, as the
        // remainder would divide by zero.
        Text(items, 10, y, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)",
             static_cast<int32_t>(i), ch.current ? ch.current->name.c_str() : "NULL",
             started ? length : 0LL, ch.channelCount, ch.rate, length,
             length > 0 ? static_cast<long long>(g->decodedFrames % length)
                        : static_cast<long long>(g->decodedFrames));
    }
    return items;
}

void AL_DrawDebug() {
    Draw(AL_DebugItems());
}

void Audio_DrawSyncGroupDebug() {
    Draw(Audio_SyncGroupDebugItems());
}

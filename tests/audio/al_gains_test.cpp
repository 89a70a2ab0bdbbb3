// A source's gain on each speaker and its pitch for one block: distance
// models (clamped and not), the cone, the gain limits and the listener's
// gain, position and orientation, the doppler shift, and where the panning
// puts a source around the listener on stereo, quad and 7.1 devices.
#include <cmath>
#include <vector>

#include "engine/audio/al_gains.h"
#include "tests/audio/audio_fixture.h"

namespace {

using SourceGainsTest = ALContextTest;

// Squared it is 0.5, so two speakers at this gain together carry the power of one speaker at 1.
constexpr float kHalfPower = 0.70710678f;  // cos 45: a source between two speakers

// One case of the table: set changes a new source or the listener, then the computed gains and
// pitch are compared with the expected ones.
struct GainRow {
    const char* what;
    ALenum deviceFormat;
    // A plain function pointer, so the lambdas in the table cannot capture anything, h included.
    void (*set)(ALuint source);  // the properties beyond a new source's
    // The length must equal the speaker count the format gives, or the test stops at that row.
    std::vector<float> gains;    // per speaker, in the device's speaker order
    float pitch = 1.0f;
};

// Straight ahead of the listener at the distance, under the model.
void Ahead(ALuint s, float distance, ALenum model) {
    // Negative because the default listener looks down -z.
    alSource3f(s, AL_POSITION, 0, 0, -distance);
    alSourcei(s, AL_DISTANCE_MODEL, model);
}

TEST_F(SourceGainsTest, FollowTheDistanceModelConeAndListener) {
    const float h = kHalfPower;
    // The squares of a row's speaker gains add up to the square of the source's overall gain: h *
    // h twice is 1, and so is 1/8 eight times. Reference distance and rolloff factor are 1 unless
    // a row sets them.
    const GainRow rows[] = {
        {"inverse: r / (r + k (d - r))", AL_FORMAT_STEREO16,
         [](ALuint s) {
             // 1 / (1 + 1 * (4 - 1)) = 0.25; the maximum distance of 2 has no effect without
             // clamping.
             Ahead(s, 4, AL_INVERSE_DISTANCE);
             alSourcef(s, AL_MAX_DISTANCE, 2);
         },
         {0.25f * h, 0.25f * h}},
        {"inverse clamped to the maximum distance", AL_FORMAT_STEREO16,
         [](ALuint s) {
             // The distance of 4 is cut to 2 first: 1 / (1 + (2 - 1)) = 0.5.
             Ahead(s, 4, AL_INVERSE_DISTANCE_CLAMPED);
             alSourcef(s, AL_MAX_DISTANCE, 2);
         },
         {0.5f * h, 0.5f * h}},
        {"linear, past the maximum distance", AL_FORMAT_STEREO16,
         [](ALuint s) {
             // Even the unclamped linear model holds the distance at the maximum: 1 - 0.5 * (5 -
             // 1) / (5 - 1) = 0.5, where 7 itself would give 0.25.
             Ahead(s, 7, AL_LINEAR_DISTANCE);
             alSourcef(s, AL_MAX_DISTANCE, 5);
             alSourcef(s, AL_ROLLOFF_FACTOR, 0.5f);
         },
         {0.5f * h, 0.5f * h}},
        {"linear, halfway", AL_FORMAT_STEREO16,
         [](ALuint s) {
             // 1 - (3 - 1) / (5 - 1) = 0.5.
             Ahead(s, 3, AL_LINEAR_DISTANCE);
             alSourcef(s, AL_MAX_DISTANCE, 5);
         },
         {0.5f * h, 0.5f * h}},
        {"linear clamped", AL_FORMAT_STEREO16,
         [](ALuint s) {
             Ahead(s, 9, AL_LINEAR_DISTANCE_CLAMPED);
             alSourcef(s, AL_MAX_DISTANCE, 5);
             alSourcef(s, AL_ROLLOFF_FACTOR, 0.5f);
         },
         {0.5f * h, 0.5f * h}},
        {"exponent: (d / r) ^ -k", AL_FORMAT_STEREO16,
         [](ALuint s) { Ahead(s, 4, AL_EXPONENT_DISTANCE); },
         {0.25f * h, 0.25f * h}},
        {"exponent clamped", AL_FORMAT_STEREO16,
         [](ALuint s) {
             // The distance is cut to 2, and 2 ^ -1 = 0.5.
             Ahead(s, 4, AL_EXPONENT_DISTANCE_CLAMPED);
             alSourcef(s, AL_MAX_DISTANCE, 2);
         },
         {0.5f * h, 0.5f * h}},
        {"no model", AL_FORMAT_STEREO16, [](ALuint s) { Ahead(s, 4, AL_NONE); }, {h, h}},
        {"cone: between the angles", AL_FORMAT_STEREO16,
         [](ALuint s) {
             Ahead(s, 2, AL_NONE);
             // 90 lies halfway from 60 to 120, so the gain is halfway from 1 to 0.2: 1 - 0.8 * 30
             // / 60 = 0.6.
             alSource3f(s, AL_DIRECTION, 1, 0, 0);  // 90 degrees off the listener
             alSourcef(s, AL_CONE_INNER_ANGLE, 60);
             alSourcef(s, AL_CONE_OUTER_ANGLE, 120);
             alSourcef(s, AL_CONE_OUTER_GAIN, 0.2f);
         },
         {0.6f * h, 0.6f * h}},
        {"cone: outside the outer angle", AL_FORMAT_STEREO16,
         [](ALuint s) {
             Ahead(s, 2, AL_NONE);
             alSource3f(s, AL_DIRECTION, 0, 0, -1);  // facing away
             alSourcef(s, AL_CONE_INNER_ANGLE, 60);
             alSourcef(s, AL_CONE_OUTER_ANGLE, 120);
             alSourcef(s, AL_CONE_OUTER_GAIN, 0.2f);
         },
         {0.2f * h, 0.2f * h}},
        {"maximum gain", AL_FORMAT_STEREO16,
         [](ALuint s) {
             Ahead(s, 2, AL_NONE);
             alSourcef(s, AL_MAX_GAIN, 0.5f);
         },
         {0.5f * h, 0.5f * h}},
        {"minimum gain", AL_FORMAT_STEREO16,
         [](ALuint s) {
             // The model alone gives 0.25, which the minimum raises to 0.3.
             Ahead(s, 4, AL_INVERSE_DISTANCE);
             alSourcef(s, AL_MIN_GAIN, 0.3f);
         },
         {0.3f * h, 0.3f * h}},
        {"the listener's gain", AL_FORMAT_STEREO16,
         [](ALuint s) {
             Ahead(s, 2, AL_NONE);
             alListenerf(AL_GAIN, 0.5f);
         },
         {0.5f * h, 0.5f * h}},
        {"distance from the listener's position", AL_FORMAT_STEREO16,
         [](ALuint s) {
             alSource3f(s, AL_POSITION, 0, 0, -1);
             alSourcei(s, AL_DISTANCE_MODEL, AL_INVERSE_DISTANCE);
             // From z = 3 to z = -1 is a distance of 4, hence 0.25; measured from the origin it
             // would be 1 and the gain 1.
             alListener3f(AL_POSITION, 0, 0, 3);
         },
         {0.25f * h, 0.25f * h}},
        {"the listener facing +x hears +z on its right", AL_FORMAT_STEREO16,
         [](ALuint s) {
             // Called for the model only; the next line replaces the position.
             Ahead(s, 0, AL_NONE);
             alSource3f(s, AL_POSITION, 0, 0, 2);
             // The first three values are the forward vector, the last three up; forward x up =
             // (0, 0, 1), so +z is to the right.
             const float orientation[6] = {1, 0, 0, 0, 1, 0};
             alListenerfv(AL_ORIENTATION, orientation);
         },
         {0.0f, 1.0f}},
        {"a source on the left", AL_FORMAT_STEREO16,
         [](ALuint s) {
             Ahead(s, 0, AL_NONE);
             alSource3f(s, AL_POSITION, -2, 0, 0);
         },
         {1.0f, 0.0f}},
        {"quad: behind, between back-left and back-right", AL_FORMAT_QUAD32,
         [](ALuint s) {
             Ahead(s, 0, AL_NONE);
             // The quad gains run back-left, front-left, front-right, back-right, so a source
             // behind uses the first and the last.
             alSource3f(s, AL_POSITION, 0, 0, 2);
         },
         {h, 0.0f, 0.0f, h}},
        {"quad: hard right, between front-right and back-right", AL_FORMAT_QUAD32,
         [](ALuint s) {
             Ahead(s, 0, AL_NONE);
             alSource3f(s, AL_POSITION, 2, 0, 0);
         },
         {0.0f, 0.0f, h, h}},
        {"7.1 at the listener: every speaker, the low-frequency one too, takes the ambient share",
         AL_FORMAT_71CHN32, [](ALuint s) { Ahead(s, 0, AL_NONE); },
         std::vector<float>(8, 1.0f / std::sqrt(8.0f))},
        {"doppler: coming closer at a tenth of the speed of sound", AL_FORMAT_STEREO16,
         [](ALuint s) {
             Ahead(s, 10, AL_NONE);
             // The source at z = -10 moves along +z towards a listener at rest, so the pitch rises
             // to 1 / 0.9, about 1.111.
             alSource3f(s, AL_VELOCITY, 0, 0, 34.33f);
         },
         {h, h}, 343.3f / (343.3f - 34.33f)},
    };
    for (const GainRow& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh listener and a new source for each row (a deleted one
        // would come back with its properties).
        alListenerf(AL_GAIN, 1.0f);
        // Rows move, turn and quieten the one shared listener, so without these resets a row's
        // changes would leak into the next.
        alListener3f(AL_POSITION, 0, 0, 0);
        const float orientation[6] = {0, 0, -1, 0, 1, 0};
        alListenerfv(AL_ORIENTATION, orientation);
        // A device record of the row's own, so the fixture's stereo device keeps its layout.
        ALCdevice d;
        d.format = r.deviceFormat;
        SetupSpeakerPanning(&d);
        // Has to stop the test on a mismatch, since the loop below indexes both arrays by the
        // row's length.
        ASSERT_EQ(d.speakerCount, r.gains.size());
        const ALuint id = Source();
        // Runs after the listener reset, which would otherwise undo the rows that change the
        // listener.
        r.set(id);
        // A rejected property would leave its default in place and make the gains below
        // misleading.
        ASSERT_EQ(alGetError(), AL_NO_ERROR);
        const ALSourceRecord* s = AL_FindSource(m_context, id);
        // Room for the largest layout in the table, eight speakers.
        float out[9];
        const float pitch = ComputeSourceGains(s, m_context, &d, out, s->gain);
        for (size_t k = 0; k < r.gains.size(); ++k) EXPECT_NEAR(out[k], r.gains[k], 1e-4f) << k;
        EXPECT_NEAR(pitch, r.pitch, 1e-4f);
    }
}

}  // namespace

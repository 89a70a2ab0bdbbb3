// Sections: [speaker layout] [source gains]
//
// Directions around the listener are 512 table positions: 0 straight ahead,
// 128 right, 256 behind, 384 left. Each position holds a gain per channel
// identifier (0 FL, 1 FR, 2 FC, 3 LFE, 4 BL, 5 BR, 6 BC, 7 SL, 8 SR).
#include <algorithm>
#include <cmath>

#include "engine/audio/al_gains.h"

// [speaker layout] ------------------------------------------------------------

namespace {

struct Speaker {
    int channel;
    // Measured clockwise seen from above, negative to the left, matching the sign of TableAngle.
    float degrees;
};

struct Layout {
    int count;          // speakers that take panned gains
    int panned;         // speakers the panning table is built from
    Speaker speakers[8];
};

// The panned speakers must come first and in rising angle, because SetupSpeakerPanning searches
// neighbouring pairs and closes the circle from the last back to the first. A channel count
// without its own case gets the stereo pair.
Layout LayoutOf(ALenum format) {
    switch (FormatChannelCount(format)) {
        case 1: return {1, 1, {{2, 0}}};
        case 4: return {4, 4, {{4, -135}, {0, -45}, {1, 45}, {5, 135}}};
        case 6: return {5, 5, {{4, -110}, {0, -30}, {2, 0}, {1, 30}, {5, 110}}};
        case 7: return {6, 6, {{7, -90}, {0, -30}, {2, 0}, {1, 30}, {8, 90}, {6, 180}}};
        case 8:
            // LFE stands after the seven panned entries, so its table column stays 0 and it
            // receives only the ambient share in ComputeSourceGains.
            return {8, 7, {{4, -150}, {7, -90}, {0, -30}, {2, 0}, {1, 30}, {8, 90}, {5, 150}, {3, 0}}};
        default: return {2, 2, {{0, -90}, {1, 90}}};
    }
}

constexpr double kPi = 3.14159265358979323846;

// Inverts the |x| / (|x| + |z|) mapping of ComputeSourceGains, in radians from -pi up to but not
// including pi. Position 64 gives atan(64 / 64), 45 degrees; 320 gives 45 - 180 = -135. Each
// branch ends before its divisor reaches 0.
double TableAngle(int p) {
    if (p < 128) return std::atan(p / (128.0 - p));
    if (p < 256) return kPi / 2 + std::atan((p - 128.0) / (256.0 - p));
    if (p < 384) return std::atan((p - 256.0) / (384.0 - p)) - kPi;
    return std::atan((p - 384.0) / (512.0 - p)) - kPi / 2;
}

}  // namespace

void SetupSpeakerPanning(ALCdevice* d) {
    const Layout layout = LayoutOf(d->format);
    d->speakerCount = static_cast<uint32_t>(layout.count);
    double angle[8];
    for (int s = 0; s < 9; ++s) d->speakerMap[s] = 0;
    for (int s = 0; s < layout.count; ++s) {
        d->speakerMap[s] = layout.speakers[s].channel;
        angle[s] = layout.speakers[s].degrees * kPi / 180.0;
    }
    const int m = layout.panned;
    for (int p = 0; p < 512; ++p) {
        float* g = d->panning[p];
        std::fill(g, g + 9, 0.0f);
        if (m == 1) {
            g[layout.speakers[0].channel] = 1.0f;
            continue;
        }
        const double theta = TableAngle(p);
        bool found = false;
        for (int s = 0; s + 1 < m && !found; ++s) {
            if (angle[s] <= theta && theta < angle[s + 1]) {
                // The gap between the pair is scaled to a quarter turn, so the squares of the two
                // gains add up to 1 wherever the source lies between them.
                const double alpha = (theta - angle[s]) * (kPi / 2) / (angle[s + 1] - angle[s]);
                g[layout.speakers[s].channel] = static_cast<float>(std::cos(alpha));
                g[layout.speakers[s + 1].channel] = static_cast<float>(std::sin(alpha));
                found = true;
            }
        }
        if (!found) {
            // What is left is the gap from the last speaker round the back to the first; adding a
            // full turn makes it continuous. In stereo, position 256 goes from -180 to 180
            // degrees, alpha is (180 - 90) * 90 / 180 = 45, and both speakers get about 0.707.
            const double t = theta < angle[0] ? theta + 2 * kPi : theta;
            const double alpha = (t - angle[m - 1]) * (kPi / 2) / (2 * kPi + angle[0] - angle[m - 1]);
            g[layout.speakers[m - 1].channel] = static_cast<float>(std::cos(alpha));
            g[layout.speakers[0].channel] = static_cast<float>(std::sin(alpha));
        }
    }
}

// [source gains] --------------------------------------------------------------

namespace {

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Length(const float* v) {
    const float sq = Dot(v, v);
    return sq > 0 ? std::sqrt(sq) : 0.0f;
}

// A zero vector stays zero, so a source without a direction does not divide by 0.
void Normalise(float* v) {
    const float len = Length(v);
    if (len > 0)
        for (int i = 0; i < 3; ++i) v[i] /= len;
}

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// v in listener space: (right, up, back) components.
void ToListener(const float* v, const float* right, const float* up, const float* at, float* out) {
    // The forward component is negated, so positive z means behind the listener.
    const float r = Dot(v, right), u = Dot(v, up), b = -Dot(v, at);
    out[0] = r;
    out[1] = u;
    out[2] = b;
}

float InverseDistance(float d, float r, float k) {
    if (r <= 0) return 1.0f;
    const float denom = r + k * (d - r);
    // With r = 1 and k = 1, a distance of 4 gives 1 / (1 + 3) = 0.25.
    return denom > 0 ? r / denom : 1.0f;
}

float Attenuation(const ALSourceRecord* s, float d) {
    const float r = s->referenceDistance, m = s->maxDistance, k = s->rolloffFactor;
    switch (s->distanceModel) {
        case AL_INVERSE_DISTANCE:
            return InverseDistance(d, r, k);
        case AL_INVERSE_DISTANCE_CLAMPED:
            // std::clamp needs its low bound not above its high one, hence the test of r against m
            // first.
            return (r > 0 && r <= m) ? InverseDistance(std::clamp(d, r, m), r, k) : 1.0f;
        case AL_LINEAR_DISTANCE:
            // Only the far end is limited here: a source nearer than r gets more than 1, which the
            // caller's maxGain then caps.
            return m != r ? 1.0f - k * (std::min(d, m) - r) / (m - r) : 1.0f;
        case AL_LINEAR_DISTANCE_CLAMPED:
            if (r > m || m == r) return 1.0f;
            return 1.0f - k * (std::clamp(d, r, m) - r) / (m - r);
        case AL_EXPONENT_DISTANCE:
            return (r > 0 && d > 0) ? std::pow(d / r, -k) : 1.0f;
        case AL_EXPONENT_DISTANCE_CLAMPED: {
            if (r > m) return 1.0f;
            const float c = std::clamp(d, r, m);
            return (r > 0 && c > 0) ? std::pow(c / r, -k) : 1.0f;
        }
        default:
            return 1.0f;
    }
}

}  // namespace

float ComputeSourceGains(const ALSourceRecord* s, const ALContextRecord* c, const ALCdevice* d,
                         float* out, float gain) {
    const float dopplerFactor = s->dopplerFactor * c->dopplerFactor;
    // lvel stays zero for a relative source, so the listener's own motion does not shift its
    // pitch.
    float pos[3], vel[3], dir[3], lvel[3] = {0, 0, 0};
    if (!s->relative) {
        float at[3] = {c->listenerAt[0], c->listenerAt[1], c->listenerAt[2]};
        float up[3] = {c->listenerUp[0], c->listenerUp[1], c->listenerUp[2]};
        Normalise(at);
        Normalise(up);
        float right[3];
        Cross(at, up, right);
        // Unit at and up vectors that are not perpendicular give a cross product shorter than 1.
        Normalise(right);
        const float rel[3] = {s->position[0] - c->listenerPosition[0],
                              s->position[1] - c->listenerPosition[1],
                              s->position[2] - c->listenerPosition[2]};
        ToListener(rel, right, up, at, pos);
        ToListener(s->velocity, right, up, at, vel);
        ToListener(c->listenerVelocity, right, up, at, lvel);
        ToListener(s->direction, right, up, at, dir);
    } else {
        for (int i = 0; i < 3; ++i) {
            pos[i] = s->position[i];
            vel[i] = s->velocity[i];
            dir[i] = s->direction[i];
        }
    }
    const float distance = Length(pos);
    float toListener[3] = {0, 0, 0};
    if (distance > 0)
        for (int i = 0; i < 3; ++i) toListener[i] = -pos[i] / distance;
    Normalise(dir);

    const float attenuation = Attenuation(s, distance);
    // Rounding can push the dot product just past 1, where acos would return NaN. The result lies
    // between 0 and 180 degrees, so the default cone angles of 360 leave the gain alone.
    const float angle = std::acos(std::clamp(Dot(dir, toListener), -1.0f, 1.0f)) * 57.295776f;
    float cone = 1.0f;
    if (angle >= s->coneInnerAngle && angle <= s->coneOuterAngle) {
        const float span = s->coneOuterAngle - s->coneInnerAngle;
        // With inner 30, outer 90 and outer gain 0.2, an angle of 60 gives 1 - 0.8 * 30 / 60 =
        // 0.6.
        if (span > 0) cone = 1.0f + (s->coneOuterGain - 1.0f) * (angle - s->coneInnerAngle) / span;
    } else if (angle > s->coneOuterAngle) {
        cone = s->coneOuterGain;
    }
    float dry = gain * attenuation * cone;
    // minGain wins if the two limits cross. The listener gain comes after them, so it can take the
    // result outside that range.
    dry = std::max(std::min(dry, s->maxGain), s->minGain) * c->listenerGain;

    const int speakers = static_cast<int>(std::min<uint32_t>(d->speakerCount, 9));
    if (s->nonPositional) {
        // Distance and cone still count here, as dry already holds them; only the panning is
        // skipped.
        for (int i = 0; i < 9; ++i) out[i] = i < speakers ? dry : 0.0f;
        // Without a position there is no doppler shift; the pitch still holds.
        return s->pitch;
    }

    float pitch = s->pitch;
    if (dopplerFactor != 0) {
        const float sv = c->speedOfSound * c->dopplerVelocity;
        const float limit = sv / dopplerFactor;
        float vs = Dot(vel, toListener), vl = Dot(lvel, toListener);
        // Held 1 below the limit, vs leaves a divisor of dopplerFactor instead of 0 or a negative
        // value.
        if (vs >= limit) vs = limit - 1;
        else if (vs <= -limit) vs = 1 - limit;
        if (vl >= limit) vl = limit - 1;
        else if (vl <= -limit) vl = 1 - limit;
        const float denom = sv - dopplerFactor * vs;
        if (denom != 0) pitch = s->pitch * ((sv - dopplerFactor * vl) / denom);
    }

    // Inside the reference distance x and z shrink, moving sound from the panned share to the
    // ambient one. One unit to the right with a reference of 2 gives x = 0.5 and direct = 0.5.
    const float len = std::max(distance, s->referenceDistance);
    float x = pos[0], z = pos[2];
    if (len > 0) {
        x /= len;
        z /= len;
    }
    int p = 0;
    if (std::fabs(x) + std::fabs(z) != 0)
        p = static_cast<int>(std::fabs(x) * 128.0f / (std::fabs(x) + std::fabs(z)) + 0.5f);
    // Folds the front right quarter onto the others: x = 1, z = 1 turns 64 into 192, and x = -1, z
    // = 1 then gives 320.
    if (z > 0) p = 256 - p;
    if (x < 0) p = 512 - p;
    // A source slightly left of straight ahead can round to 0 and become 512, which must wrap to
    // stay in the table.
    p = ((p % 512) + 512) % 512;
    const float direct = std::min(std::sqrt(x * x + z * z), 1.0f);
    // Dividing by the root of the speaker count keeps the summed squares at 1 when direct is 0.
    const float ambient = (1.0f / std::sqrt(static_cast<float>(std::max(speakers, 1)))) * (1.0f - direct);
    for (int i = 0; i < 9; ++i) out[i] = 0.0f;
    for (int sp = 0; sp < speakers; ++sp)
        out[sp] = (d->panning[p][d->speakerMap[sp]] * direct + ambient) * dry;
    return pitch;
}

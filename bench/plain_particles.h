// A plain position-based particle solver, the yardstick of the physics
// world's soft-body particles: the same kind of step written as directly as
// it goes. Per step: gravity into the velocities; neighbour pairs (closer
// than a diameter) found through a dense grid of cells one diameter wide
// over the particles' bounds, filled by a counting sort, each particle
// looking at its own cell and four of its eight neighbours so every pair is
// met once; the same pressure of crowded particles and the same damping of
// approaching pairs; the speed held to a diameter a step; the move; and the
// particles pushed out of axis-aligned walls on the side they came from.
//
// Its phases are timed (CPU time of the calling thread), so a run can say
// where a step's time goes.
#pragma once

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class PlainParticles {
public:
    struct Wall {
        float minX, minY, maxX, maxY;
    };
    enum Phase { kGravity, kPairs, kPressure, kMove, kWalls, kPhases };

    // The rules' constants: a pair's pressure past one neighbour's worth of
    // crowding, up to five, at 5 % of the speed that crosses a diameter in a
    // step.
    static constexpr float kPressureStrength = 0.05f;
    static constexpr float kMinWeight = 1.0f;
    static constexpr float kMaxWeight = 5.0f;

    float radius = 0.1f;
    float damping = 1.0f;
    float gravityX = 0.0f, gravityY = 10.0f;
    std::vector<float> x, y, vx, vy;
    std::vector<Wall> walls;
    double phaseSeconds[kPhases] = {};
    int64_t pairsFound = 0;

    void Add(float px, float py) {
        x.push_back(px);
        y.push_back(py);
        vx.push_back(0.0f);
        vy.push_back(0.0f);
    }

    int32_t Count() const { return static_cast<int32_t>(x.size()); }

    void Step(float dt) {
        const int32_t n = Count();
        double t = Now();
        for (int32_t i = 0; i < n; ++i) {
            vx[i] += dt * gravityX;
            vy[i] += dt * gravityY;
        }
        t = Lap(kGravity, t);
        FindPairs();
        t = Lap(kPairs, t);
        Pressure(dt);
        t = Lap(kPressure, t);
        Move(dt);
        t = Lap(kMove, t);
        PushOutOfWalls();
        Lap(kWalls, t);
    }

private:
    struct Pair {
        int32_t a, b;
        float weight, nx, ny;
    };

    static double Now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
    double Lap(Phase phase, double since) {
        const double now = Now();
        phaseSeconds[phase] += now - since;
        return now;
    }

    void FindPairs() {
        const int32_t n = Count();
        pairs.clear();
        if (n < 2) return;
        const float d = 2.0f * radius, inv = 1.0f / d, dd = d * d;
        const auto [minX, maxX] = std::minmax_element(x.begin(), x.end());
        const auto [minY, maxY] = std::minmax_element(y.begin(), y.end());
        const float left = *minX, top = *minY;
        const int32_t columns = static_cast<int32_t>((*maxX - left) * inv) + 1;
        const int32_t rows = static_cast<int32_t>((*maxY - top) * inv) + 1;
        cellStart.assign(static_cast<size_t>(columns) * rows + 1, 0);
        cellOf.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t cx = static_cast<int32_t>((x[i] - left) * inv);
            const int32_t cy = static_cast<int32_t>((y[i] - top) * inv);
            cellOf[i] = cy * columns + cx;
            ++cellStart[cellOf[i] + 1];
        }
        for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
        cellItems.resize(static_cast<size_t>(n));
        cellFill.assign(cellStart.begin(), cellStart.end() - 1);
        for (int32_t i = 0; i < n; ++i) cellItems[cellFill[cellOf[i]]++] = i;
        // Own cell (later items only), then right, and the three below.
        static constexpr int32_t kDx[4] = {1, -1, 0, 1}, kDy[4] = {0, 1, 1, 1};
        for (int32_t i = 0; i < n; ++i) {
            const int32_t cell = cellOf[i];
            const int32_t cx = cell % columns, cy = cell / columns;
            const auto test = [&](int32_t j) {
                const float ex = x[j] - x[i], ey = y[j] - y[i];
                const float d2 = ex * ex + ey * ey;
                if (d2 >= dd) return;
                const float dist = std::sqrt(d2);
                const float invDist = dist > 1e-6f ? 1.0f / dist : 0.0f;
                pairs.push_back({i, j, 1.0f - dist * inv, ex * invDist, ey * invDist});
            };
            for (int32_t k = cellStart[cell]; k < cellStart[cell + 1]; ++k)
                if (cellItems[k] > i) test(cellItems[k]);
            for (int32_t m = 0; m < 4; ++m) {
                const int32_t nx = cx + kDx[m], ny = cy + kDy[m];
                if (nx < 0 || nx >= columns || ny >= rows) continue;
                const int32_t other = ny * columns + nx;
                for (int32_t k = cellStart[other]; k < cellStart[other + 1]; ++k) test(cellItems[k]);
            }
        }
        pairsFound += static_cast<int64_t>(pairs.size());
    }

    void Pressure(float dt) {
        const int32_t n = Count();
        weight.assign(static_cast<size_t>(n), 0.0f);
        for (const Pair& p : pairs) {
            weight[p.a] += p.weight;
            weight[p.b] += p.weight;
        }
        const float criticalSpeed = 2.0f * radius / dt;
        const float push = kPressureStrength * criticalSpeed;
        for (int32_t i = 0; i < n; ++i)
            weight[i] = push * std::max(0.0f, std::min(weight[i], kMaxWeight) - kMinWeight);
        for (const Pair& p : pairs) {
            const float f = p.weight * (weight[p.a] + weight[p.b]);
            vx[p.a] -= f * p.nx;
            vy[p.a] -= f * p.ny;
            vx[p.b] += f * p.nx;
            vy[p.b] += f * p.ny;
            const float vn = (vx[p.b] - vx[p.a]) * p.nx + (vy[p.b] - vy[p.a]) * p.ny;
            if (vn < 0.0f) {
                const float dv =
                    0.5f * std::max(damping * p.weight, std::min(-vn / criticalSpeed, 0.5f)) * vn;
                vx[p.a] += dv * p.nx;
                vy[p.a] += dv * p.ny;
                vx[p.b] -= dv * p.nx;
                vy[p.b] -= dv * p.ny;
            }
        }
    }

    void Move(float dt) {
        const int32_t n = Count();
        const float limit = 2.0f * radius / dt, limit2 = limit * limit;
        previousX = x;
        previousY = y;
        for (int32_t i = 0; i < n; ++i) {
            const float v2 = vx[i] * vx[i] + vy[i] * vy[i];
            if (v2 > limit2) {
                const float k = limit / std::sqrt(v2);
                vx[i] *= k;
                vy[i] *= k;
            }
            x[i] += dt * vx[i];
            y[i] += dt * vy[i];
        }
    }

    // A particle within a radius of a wall leaves it through the side it was
    // farthest out of before the move, and keeps only its speed along it.
    void PushOutOfWalls() {
        const int32_t n = Count();
        const float r = radius;
        for (const Wall& w : walls) {
            for (int32_t i = 0; i < n; ++i) {
                if (x[i] <= w.minX - r || x[i] >= w.maxX + r || y[i] <= w.minY - r ||
                    y[i] >= w.maxY + r)
                    continue;
                const float out[4] = {w.minX - previousX[i], previousX[i] - w.maxX,
                                      w.minY - previousY[i], previousY[i] - w.maxY};
                const int32_t side = static_cast<int32_t>(std::max_element(out, out + 4) - out);
                switch (side) {
                case 0: x[i] = w.minX - r, vx[i] = std::min(vx[i], 0.0f); break;
                case 1: x[i] = w.maxX + r, vx[i] = std::max(vx[i], 0.0f); break;
                case 2: y[i] = w.minY - r, vy[i] = std::min(vy[i], 0.0f); break;
                default: y[i] = w.maxY + r, vy[i] = std::max(vy[i], 0.0f); break;
                }
            }
        }
    }

    std::vector<Pair> pairs;
    std::vector<float> weight, previousX, previousY;
    std::vector<int32_t> cellStart, cellFill, cellItems, cellOf;
};

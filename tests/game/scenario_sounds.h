// What the scenario tests share for the runner's WAV mix: its samples and
// where a placeholder sound starts in it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace scenario {

// Mono samples of the runner's 32-bit float WAV, and its rate.
std::vector<float> ReadMix(const std::string& path, int* rate);

// A placeholder sound (16-bit PCM, assets-art/wav/<name>.wav) at the rate
// given, by nearest sample.
std::vector<float> PlaceholderSound(const std::string& name, int rate);

// Normalised correlation of the sound with the mix at each step (one 30th
// of a second), searched at a finer hop within the step: its best match
// starting in that step.
std::vector<double> MatchPerStep(const std::vector<float>& mix, const std::vector<float>& sound,
                                 int rate);

// The best match of any of the sounds starting in steps [from, to) of the
// mix.
double BestMatch(const std::vector<float>& mix, int rate, const std::vector<std::string>& names,
                 size_t from, size_t to);

}  // namespace scenario

#include "tones.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zerrit {
namespace {

constexpr double kFadeSeconds = 0.004;
constexpr float kLoudness = 0.25f;

// A square wave whose frequency goes from `from` to `to` over its length, faded at both ends.
std::vector<float> square(int rate, double seconds, double from, double to) {
  const auto count = static_cast<std::size_t>(seconds * rate);
  const auto fade = std::max<std::size_t>(1, static_cast<std::size_t>(kFadeSeconds * rate));
  std::vector<float> samples(count);
  double phase = 0;
  for (std::size_t at = 0; at < count; ++at) {
    const double frequency = from + (to - from) * static_cast<double>(at) / count;
    phase += frequency / rate;
    const float level = phase - std::floor(phase) < 0.5 ? 1.0f : -1.0f;
    const std::size_t from_end = count - 1 - at;
    const float envelope = static_cast<float>(
        std::min({1.0, static_cast<double>(at) / fade, static_cast<double>(from_end) / fade}));
    samples[at] = kLoudness * level * envelope;
  }
  return samples;
}

}  // namespace

std::vector<float> synthesise(Tone tone, int rate) {
  switch (tone) {
    case Tone::ret:
      return square(rate, 0.060, 880, 880);
    case Tone::faster_return:
      return square(rate, 0.060, 1046.5, 1046.5);
    case Tone::bounce:
      return square(rate, 0.035, 440, 440);
    case Tone::loss:
      return square(rate, 0.500, 600, 150);
    case Tone::level_up: {
      std::vector<float> notes = square(rate, 0.090, 660, 660);
      const std::vector<float> second = square(rate, 0.120, 990, 990);
      notes.insert(notes.end(), second.begin(), second.end());
      return notes;
    }
    case Tone::kCount:
      break;
  }
  return {};
}

Gains pan(double across) {
  // Never wholly in one ear: a little of every sound reaches the other.
  const double place = std::clamp(across, 0.0, 1.0) * 0.8 + 0.1;
  return {static_cast<float>(1 - place), static_cast<float>(place)};
}

}  // namespace zerrit

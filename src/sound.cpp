#include "sound.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "sound_libraries.h"

namespace zerrit {
namespace {

constexpr int kRate = 48000;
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

Sound::Sound(bool open) {
  if (!open) {
    opened_.store(true, std::memory_order_release);
    return;
  }
  opener_ = SDL_CreateThread(
      [](void* self) {
        static_cast<Sound*>(self)->open_device();
        return 0;
      },
      "zerrit sound", this);
  if (!opener_) opened_.store(true, std::memory_order_release);  // no thread: no sound
}

Sound::~Sound() {
  // SDL's audio must be done starting before SDL shuts down around it.
  if (wait_for_opening(std::chrono::seconds(2))) {
    if (opener_) SDL_WaitThread(opener_, nullptr);
    if (device_) SDL_CloseAudioDevice(device_);
  } else {
    SDL_DetachThread(opener_);  // a server that never answers: the process ends without it
  }
}

void Sound::open_device() {
  for (std::size_t tone = 0; tone < tones_.size(); ++tone) {
    tones_[tone] = synthesise(static_cast<Tone>(tone), kRate);
  }
  // No device, a failing driver, a server that says no: the game plays silently. There is
  // nothing for the player to mend, so nothing is said.
  quiet_sound_libraries();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec wanted{};
    wanted.freq = kRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 512;  // about 11 ms a buffer: a sound is heard within 30 ms of its frame
    wanted.callback = mix;
    wanted.userdata = this;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
    if (device_) {
      SDL_PauseAudioDevice(device_, 0);
      ready_.store(true, std::memory_order_release);
    }
  }
  opened_.store(true, std::memory_order_release);
}

bool Sound::wait_for_opening(std::chrono::milliseconds at_most) const {
  const auto until = std::chrono::steady_clock::now() + at_most;
  while (!opened_.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Sound::push(const Command& command) {
  const std::size_t written = written_.load(std::memory_order_relaxed);
  if (written - read_.load(std::memory_order_acquire) == commands_.size()) return;  // full
  commands_[written % commands_.size()] = command;
  written_.store(written + 1, std::memory_order_release);
}

void Sound::start(Tone tone, Gains gains) {
  push({static_cast<int>(tone), gains});
  ++tones_started_;
}

void Sound::play(const FrameEvents& events) {
  if (muted_ || events.empty() || !ready_.load(std::memory_order_acquire)) return;
  for (std::size_t at = 0; at < events.return_count; ++at) {
    const FrameEvents::Return& returned = events.returns[at];
    start(returned.sped_up ? Tone::faster_return : Tone::ret,
          pan(returned.side == Side::blue ? 0.0 : 1.0));
  }
  for (std::size_t at = 0; at < events.bounce_count; ++at) {
    start(Tone::bounce, pan(events.bounces[at].across));
  }
  if (events.loss) start(Tone::loss, pan(0.5));
  if (events.level_up) start(Tone::level_up, pan(0.5));
}

void Sound::silence() {
  if (ready_.load(std::memory_order_acquire)) push({-1, {}});
}

void Sound::toggle_mute() {
  muted_ = !muted_;
  if (muted_) silence();
}

void Sound::handle(const SDL_Event& event) {
  if (event.type == SDL_AUDIODEVICEREMOVED && !event.adevice.iscapture &&
      ready_.load(std::memory_order_acquire) && event.adevice.which == device_) {
    ready_.store(false, std::memory_order_release);  // silent from now on
  }
}

void Sound::mix(void* self, Uint8* stream, int bytes) {
  auto& sound = *static_cast<Sound*>(self);
  std::size_t read = sound.read_.load(std::memory_order_relaxed);
  const std::size_t written = sound.written_.load(std::memory_order_acquire);
  for (; read != written; ++read) {
    const Command& command = sound.commands_[read % sound.commands_.size()];
    if (command.tone < 0) {
      for (Voice& voice : sound.voices_) voice.samples = nullptr;
      continue;
    }
    for (Voice& voice : sound.voices_) {
      if (voice.samples) continue;
      voice = {&sound.tones_[static_cast<std::size_t>(command.tone)], 0, command.gains};
      break;
    }
  }
  sound.read_.store(read, std::memory_order_release);
  auto* out = reinterpret_cast<float*>(stream);
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
  std::fill(out, out + 2 * frames, 0.0f);
  for (Voice& voice : sound.voices_) {
    if (!voice.samples) continue;
    const std::size_t count = std::min(frames, voice.samples->size() - voice.at);
    for (std::size_t frame = 0; frame < count; ++frame) {
      const float sample = (*voice.samples)[voice.at + frame];
      out[2 * frame] += sample * voice.gains.left;
      out[2 * frame + 1] += sample * voice.gains.right;
    }
    voice.at += count;
    if (voice.at == voice.samples->size()) voice.samples = nullptr;
  }
}

}  // namespace zerrit

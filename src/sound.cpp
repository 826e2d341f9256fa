#include "sound.h"

#include <algorithm>
#include <array>
#include <atomic>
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

// The opening and the sound agree once, whichever is first, on who closes the device: the
// sound, when the opening came back in time; the opener itself, when the sound gave up on it.
enum class Opening { under_way, came_back, abandoned };

struct Sound::Mixer {
  struct Command {
    int tone;  // -1: silence everything
    Gains gains;
  };
  struct Voice {
    const std::vector<float>* samples = nullptr;
    std::size_t at = 0;
    Gains gains{};
  };

  // On the opener's thread.
  void open();
  // From the frame: one writer, one reader.
  void push(const Command& command);
  // On SDL's audio thread.
  static void mix(void* self, Uint8* stream, int bytes);

  AudioDevice audio{};
  std::array<std::vector<float>, static_cast<std::size_t>(Tone::kCount)> tones;
  std::array<Command, 64> commands{};
  std::atomic<std::size_t> written{0}, read{0};
  std::array<Voice, 16> voices{};  // the audio thread's alone
  SDL_AudioDeviceID device = 0;
  std::atomic<bool> ready{false};  // the device plays
  std::atomic<Opening> opening{Opening::under_way};
};

namespace {

SDL_AudioDeviceID open_sdl_audio(const SDL_AudioSpec& wanted) {
  // No device, a failing driver, a server that says no: the game plays silently. There is
  // nothing for the player to mend, so nothing is said.
  quiet_sound_libraries();
  // SDL's audio alone, not its subsystem: SDL counts its subsystems without a lock, so only
  // the main thread may start and stop those.
  if (SDL_AudioInit(nullptr) != 0) return 0;
  SDL_AudioSpec got{};
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
}

void close_sdl_audio() {
  SDL_AudioQuit();  // every device with it
}

}  // namespace

const AudioDevice kSdlAudio{open_sdl_audio, close_sdl_audio};

void Sound::Mixer::open() {
  for (std::size_t tone = 0; tone < tones.size(); ++tone) {
    tones[tone] = synthesise(static_cast<Tone>(tone), kRate);
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 512;  // about 11 ms a buffer: a sound is heard within 30 ms of its frame
  wanted.callback = mix;
  wanted.userdata = this;
  device = audio.open(wanted);
  if (device) {
    SDL_PauseAudioDevice(device, 0);
    ready.store(true, std::memory_order_release);
  }
  Opening expected = Opening::under_way;
  if (!opening.compare_exchange_strong(expected, Opening::came_back, std::memory_order_acq_rel)) {
    audio.close();  // the sound is gone: nothing may call into this mixer any more
  }
}

Sound::Sound(bool open, AudioDevice device) : mixer_(std::make_shared<Mixer>()) {
  mixer_->audio = device;
  if (!open) {
    mixer_->opening.store(Opening::came_back, std::memory_order_release);
    return;
  }
  // The opener's own share of the mixer, which it keeps until it ends.
  auto share = std::make_unique<std::shared_ptr<Mixer>>(mixer_);
  opener_ = SDL_CreateThread(open_in_background, "zerrit sound", share.get());
  if (opener_) {
    share.release();  // the thread's now
  } else {
    mixer_->opening.store(Opening::came_back, std::memory_order_release);  // no thread: no sound
  }
}

int Sound::open_in_background(void* share) {
  const std::unique_ptr<std::shared_ptr<Mixer>> mixer(static_cast<std::shared_ptr<Mixer>*>(share));
  (*mixer)->open();
  return 0;
}

Sound::~Sound() {
  wait_for_opening(std::chrono::milliseconds(500));
  Opening expected = Opening::under_way;
  if (mixer_->opening.compare_exchange_strong(expected, Opening::abandoned,
                                              std::memory_order_acq_rel)) {
    // A server that never answers: the opener closes what it opens, if it ever comes back.
    SDL_DetachThread(opener_);
    return;
  }
  if (!opener_) return;
  SDL_WaitThread(opener_, nullptr);
  mixer_->audio.close();
}

bool Sound::wait_for_opening(std::chrono::milliseconds at_most) const {
  const auto until = std::chrono::steady_clock::now() + at_most;
  while (mixer_->opening.load(std::memory_order_acquire) == Opening::under_way) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Sound::Mixer::push(const Command& command) {
  const std::size_t at = written.load(std::memory_order_relaxed);
  if (at - read.load(std::memory_order_acquire) == commands.size()) return;  // full
  commands[at % commands.size()] = command;
  written.store(at + 1, std::memory_order_release);
}

void Sound::start(Tone tone, Gains gains) {
  mixer_->push({static_cast<int>(tone), gains});
  ++tones_started_;
}

void Sound::play(const FrameEvents& events) {
  if (muted_ || events.empty() || !mixer_->ready.load(std::memory_order_acquire)) return;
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
  if (mixer_->ready.load(std::memory_order_acquire)) mixer_->push({-1, {}});
}

void Sound::toggle_mute() {
  muted_ = !muted_;
  if (muted_) silence();
}

void Sound::handle(const SDL_Event& event) {
  if (event.type == SDL_AUDIODEVICEREMOVED && !event.adevice.iscapture &&
      mixer_->ready.load(std::memory_order_acquire) && event.adevice.which == mixer_->device) {
    mixer_->ready.store(false, std::memory_order_release);  // silent from now on
  }
}

void Sound::Mixer::mix(void* self, Uint8* stream, int bytes) {
  auto& mixer = *static_cast<Mixer*>(self);
  std::size_t at = mixer.read.load(std::memory_order_relaxed);
  const std::size_t end = mixer.written.load(std::memory_order_acquire);
  for (; at != end; ++at) {
    const Command& command = mixer.commands[at % mixer.commands.size()];
    if (command.tone < 0) {
      for (Voice& voice : mixer.voices) voice.samples = nullptr;
      continue;
    }
    for (Voice& voice : mixer.voices) {
      if (voice.samples) continue;
      voice = {&mixer.tones[static_cast<std::size_t>(command.tone)], 0, command.gains};
      break;
    }
  }
  mixer.read.store(at, std::memory_order_release);
  auto* out = reinterpret_cast<float*>(stream);
  const auto frames = static_cast<std::size_t>(bytes) / (2 * sizeof(float));
  std::fill(out, out + 2 * frames, 0.0f);
  for (Voice& voice : mixer.voices) {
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

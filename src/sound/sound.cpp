#include "sound.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "sound_libraries.h"
#include "tone_player.h"

namespace zerrit {
namespace {

constexpr int kRate = 48000;
constexpr double kFadeSeconds = 0.004;
constexpr float kLoudness = 0.25f;
// A buffer's samples, which SDL makes the stream's latency: 9.3 ms. PipeWire's PulseAudio
// server keeps at least 16 ms in the stream whatever SDL asks, so that from 10 ms a buffer on
// some blips there come more than 30 ms after their frame; PulseAudio costs more at every
// smaller size. (A browser plays the tones itself, with no device of SDL's.)
constexpr Uint16 kBufferSamples = 448;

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

  // The sound's thread: opens and closes the device as wished, until told to end.
  void run();
  void open();
  void close();
  bool sounding() const {
    // The commands first: the audio thread sets `playing` before it counts one as taken.
    const bool pending =
        written.load(std::memory_order_acquire) != read.load(std::memory_order_acquire);
    return pending || playing.load(std::memory_order_acquire);
  }
  // From the frame: one writer, one reader.
  void push(const Command& command);
  // On SDL's audio thread.
  static void mix(void* self, Uint8* stream, int bytes);
  void mix_into(float* out, std::size_t frames);

  AudioDevice audio{};
  int rate = 0;
  std::array<std::vector<float>, static_cast<std::size_t>(Tone::kCount)> tones;
  std::array<Command, 64> commands{};
  std::atomic<std::size_t> written{0}, read{0};
  // The audio thread's alone while the device plays, and the sound thread's while it does not.
  std::array<Voice, 16> voices{};
  std::vector<float> mixed;  // a buffer of samples before they become the device's format
  SDL_AudioFormat format = AUDIO_F32SYS;
  std::atomic<bool> playing{false};  // the buffer being mixed, or the last one, has a voice
  std::atomic<SDL_AudioDeviceID> device{0};
  std::atomic<bool> ready{false};  // the device plays

  // What the frame wishes, and what the sound's thread has done about it.
  std::mutex wishing;
  std::condition_variable wished;
  bool open_wanted = true;
  bool lost_device = false;
  bool ending = false;
  unsigned wishes = 0;
  std::atomic<unsigned> settled{~0u};
  std::atomic<bool> ended{false};
};

namespace {

SDL_AudioDeviceID open_sdl_audio(const SDL_AudioSpec& wanted, SDL_AudioSpec& got) {
  // No device, a failing driver, a server that says no: the game plays silently. There is
  // nothing for the player to mend, so nothing is said.
  quiet_sound_libraries();
  // SDL's audio alone, not its subsystem: SDL counts its subsystems without a lock, so only
  // the main thread may start and stop those.
  if (SDL_AudioInit(nullptr) != 0) return 0;
  // The device's own rate and format, so that the sound server neither resamples nor
  // converts what the game plays.
  SDL_AudioSpec asked = wanted;
  SDL_AudioSpec own{};
  if (SDL_GetDefaultAudioInfo(nullptr, &own, 0) == 0) {
    if (own.freq >= 22050 && own.freq <= 192000) asked.freq = own.freq;
    if (own.format == AUDIO_S16SYS) asked.format = AUDIO_S16SYS;
  }
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &asked, &got, 0);
  if (!device) SDL_AudioQuit();
  return device;
}

void close_sdl_audio(SDL_AudioDeviceID device) {
  if (device) SDL_CloseAudioDevice(device);
  SDL_AudioQuit();  // and SDL's audio threads with it
}

// While a closing waits for the last sound to end, the thread looks again this often.
constexpr auto kSilenceLook = std::chrono::milliseconds(50);

}  // namespace

const AudioDevice kSdlAudio{open_sdl_audio, close_sdl_audio};

void Sound::Mixer::open() {
  SDL_AudioSpec wanted{};
  wanted.freq = kRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = kBufferSamples;
  wanted.callback = mix;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID opened = audio.open(wanted, got);
  if (!opened) return;
  if (got.freq != rate) {
    rate = got.freq;
    for (std::size_t tone = 0; tone < tones.size(); ++tone) {
      tones[tone] = synthesise(static_cast<Tone>(tone), rate);
    }
  }
  format = got.format;
  mixed.assign(2 * std::max<std::size_t>(got.samples, 256), 0.0f);
  // What the frame asked for before the device played is out of date.
  read.store(written.load(std::memory_order_acquire), std::memory_order_release);
  for (Voice& voice : voices) voice.samples = nullptr;
  device.store(opened, std::memory_order_release);
  SDL_PauseAudioDevice(opened, 0);
  ready.store(true, std::memory_order_release);
}

void Sound::Mixer::close() {
  ready.store(false, std::memory_order_release);
  audio.close(device.exchange(0, std::memory_order_acq_rel));
  playing.store(false, std::memory_order_release);
  read.store(written.load(std::memory_order_acquire), std::memory_order_release);
}

void Sound::Mixer::run() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(wishing);
  // A device that failed to open, or was lost, is tried again on a schedule that slows, not
  // on every wish (a pause, a new game), and never while no sounds may come: each try starts
  // SDL's audio anew, which costs a few milliseconds of the machine's time.
  bool retrying = false;
  auto retry_after = audio.first_retry;
  Clock::time_point retry_at{};
  for (;;) {
    const unsigned wish = wishes;
    const bool want = open_wanted && !ending;
    const bool lost = std::exchange(lost_device, false);
    const bool has_device = device.load(std::memory_order_acquire) != 0;
    lock.unlock();
    if (has_device && (ending || lost || (!want && !sounding()))) {
      close();
      retrying = retrying || lost;
    } else if (want && !has_device && (!retrying || Clock::now() >= retry_at)) {
      open();
      const bool opened = device.load(std::memory_order_acquire) != 0;
      if (opened) retry_after = audio.first_retry;
      // A device lost sooner than that after it opened is not tried again at once either.
      retry_at = Clock::now() + retry_after;
      if (!opened) retry_after = std::min(2 * retry_after, audio.most_between_retries);
      retrying = !opened;
    }
    lock.lock();
    const bool now_open = device.load(std::memory_order_acquire) != 0;
    if (ending && !now_open) break;
    const bool closing = !want && now_open;  // waits for what plays to end
    if (!closing) settled.store(wish, std::memory_order_release);
    if (wish != wishes) continue;
    const auto wished_again = [&] { return wishes != wish; };
    if (closing) {
      wished.wait_for(lock, kSilenceLook);
    } else if (want && !now_open && retrying) {
      wished.wait_until(lock, retry_at, wished_again);
    } else {
      wished.wait(lock, wished_again);
    }
  }
  lock.unlock();
  ended.store(true, std::memory_order_release);
}

Sound::Sound(bool open, AudioDevice device) : mixer_(std::make_shared<Mixer>()) {
  mixer_->audio = device;
  if (!open) {
    mixer_->ended.store(true, std::memory_order_release);
    return;
  }
  device_wanted_ = true;
  player_ = system_tone_player();
  if (player_) {
    // No device and no thread: the system plays the tones, and only from the player's first
    // gesture, whose rate they are made at.
    player_->open();
    mixer_->ended.store(true, std::memory_order_release);
    return;
  }
  // The thread's own share of the mixer, which it keeps until it ends.
  auto share = std::make_unique<std::shared_ptr<Mixer>>(mixer_);
  thread_ = SDL_CreateThread(run_in_background, "zerrit sound", share.get());
  if (thread_) {
    share.release();  // the thread's now
    return;
  }
  // No threads at all: the device opens here, and stays open.
  mixer_->open();
  mixer_->ended.store(true, std::memory_order_release);
}

int Sound::run_in_background(void* share) {
  const std::unique_ptr<std::shared_ptr<Mixer>> mixer(static_cast<std::shared_ptr<Mixer>*>(share));
  (*mixer)->run();
  return 0;
}

Sound::~Sound() {
  if (!thread_) {
    if (mixer_->device.load(std::memory_order_acquire)) mixer_->close();
    return;
  }
  {
    const std::lock_guard lock(mixer_->wishing);
    mixer_->ending = true;
    ++mixer_->wishes;
  }
  mixer_->wished.notify_one();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!mixer_->ended.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > until) {
      // A server that never answers: the thread closes what it opens, if it ever comes back.
      SDL_DetachThread(thread_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SDL_WaitThread(thread_, nullptr);
}

void Sound::want_device(bool open) {
  if (open == device_wanted_ || !thread_) return;
  device_wanted_ = open;
  {
    const std::lock_guard lock(mixer_->wishing);
    mixer_->open_wanted = open;
    ++mixer_->wishes;
  }
  mixer_->wished.notify_one();
}

void Sound::expect_sounds(bool soon) {
  sounds_expected_ = soon;
  want_device(soon && !muted_);
}

bool Sound::wait_until_settled(std::chrono::milliseconds at_most) const {
  const auto until = std::chrono::steady_clock::now() + at_most;
  for (;;) {
    {
      const std::lock_guard lock(mixer_->wishing);
      if (mixer_->ended.load(std::memory_order_acquire) ||
          mixer_->settled.load(std::memory_order_acquire) == mixer_->wishes) {
        return true;
      }
    }
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void Sound::Mixer::push(const Command& command) {
  const std::size_t at = written.load(std::memory_order_relaxed);
  if (at - read.load(std::memory_order_acquire) == commands.size()) return;  // full
  commands[at % commands.size()] = command;
  written.store(at + 1, std::memory_order_release);
}

void Sound::start(Tone tone, Gains gains) {
  if (player_) {
    player_->start(static_cast<int>(tone), gains.left, gains.right);
  } else {
    mixer_->push({static_cast<int>(tone), gains});
  }
  ++tones_started_;
}

void Sound::ready_player() {
  const int rate = player_->rate();
  if (rate <= 0) return;
  for (int tone = 0; tone < static_cast<int>(Tone::kCount); ++tone) {
    const std::vector<float> samples = synthesise(static_cast<Tone>(tone), rate);
    player_->take(tone, samples.data(), samples.size());
  }
  mixer_->ready.store(true, std::memory_order_release);
}

void Sound::play(const FrameEvents& events) {
  if (muted_ || events.empty()) return;
  if (player_ && !mixer_->ready.load(std::memory_order_acquire)) ready_player();
  if (!mixer_->ready.load(std::memory_order_acquire)) return;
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
  if (!mixer_->ready.load(std::memory_order_acquire)) return;
  if (player_) {
    player_->silence();
  } else {
    mixer_->push({-1, {}});
  }
}

void Sound::toggle_mute() {
  muted_ = !muted_;
  if (muted_) silence();
  want_device(sounds_expected_ && !muted_);
}

void Sound::handle(const SDL_Event& event) {
  if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture ||
      !mixer_->ready.load(std::memory_order_acquire) ||
      event.adevice.which != mixer_->device.load(std::memory_order_acquire)) {
    return;
  }
  mixer_->ready.store(false, std::memory_order_release);  // silent until it is opened again
  {
    const std::lock_guard lock(mixer_->wishing);
    mixer_->lost_device = true;
    ++mixer_->wishes;
  }
  mixer_->wished.notify_one();
}

void Sound::Mixer::mix(void* self, Uint8* stream, int bytes) {
  auto& mixer = *static_cast<Mixer*>(self);
  if (mixer.format != AUDIO_S16SYS) {
    mixer.mix_into(reinterpret_cast<float*>(stream),
                   static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
    return;
  }
  auto* out = reinterpret_cast<Sint16*>(stream);
  std::size_t frames = static_cast<std::size_t>(bytes) / (2 * sizeof(Sint16));
  while (frames > 0) {
    const std::size_t part = std::min(frames, mixer.mixed.size() / 2);
    mixer.mix_into(mixer.mixed.data(), part);
    for (std::size_t at = 0; at < 2 * part; ++at) {
      *out++ = static_cast<Sint16>(std::clamp(mixer.mixed[at], -1.0f, 1.0f) * 32767.0f);
    }
    frames -= part;
  }
}

void Sound::Mixer::mix_into(float* out, std::size_t frames) {
  std::size_t at = read.load(std::memory_order_relaxed);
  const std::size_t end = written.load(std::memory_order_acquire);
  for (; at != end; ++at) {
    const Command& command = commands[at % commands.size()];
    if (command.tone < 0) {
      for (Voice& voice : voices) voice.samples = nullptr;
      continue;
    }
    for (Voice& voice : voices) {
      if (voice.samples) continue;
      voice = {&tones[static_cast<std::size_t>(command.tone)], 0, command.gains};
      break;
    }
  }
  playing.store(std::any_of(voices.begin(), voices.end(),
                            [](const Voice& voice) { return voice.samples != nullptr; }),
                std::memory_order_release);
  read.store(at, std::memory_order_release);
  std::fill(out, out + 2 * frames, 0.0f);
  for (Voice& voice : voices) {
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

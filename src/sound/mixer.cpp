#include "mixer.h"

#include <algorithm>

namespace zerrit {
namespace {

constexpr int kRate = 48000;
// A buffer's samples, which SDL makes the stream's latency: 9.3 ms. PipeWire's PulseAudio
// server keeps at least 16 ms in the stream whatever SDL asks, so that from 10 ms a buffer on
// some blips there come more than 30 ms after their frame; PulseAudio costs more at every
// smaller size. (A browser plays the tones itself, with no device of SDL's.)
constexpr Uint16 kBufferSamples = 448;

}  // namespace

SDL_AudioSpec Mixer::wanted() {
  SDL_AudioSpec wanted{};
  wanted.freq = kRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = kBufferSamples;
  wanted.callback = mix;
  wanted.userdata = this;
  return wanted;
}

void Mixer::play_as(const SDL_AudioSpec& got) {
  if (got.freq != rate_) {
    rate_ = got.freq;
    for (std::size_t tone = 0; tone < tones_.size(); ++tone) {
      tones_[tone] = synthesise(static_cast<Tone>(tone), rate_);
    }
  }
  format_ = got.format;
  mixed_.assign(2 * std::max<std::size_t>(got.samples, 256), 0.0f);
  read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
  for (Voice& voice : voices_) voice.samples = nullptr;
}

void Mixer::stop() {
  playing_.store(false, std::memory_order_release);
  read_.store(written_.load(std::memory_order_acquire), std::memory_order_release);
}

void Mixer::push(const Command& command) {
  const std::size_t at = written_.load(std::memory_order_relaxed);
  if (at - read_.load(std::memory_order_acquire) == commands_.size()) return;  // full
  commands_[at % commands_.size()] = command;
  written_.store(at + 1, std::memory_order_release);
}

void Mixer::mix(void* self, Uint8* stream, int bytes) {
  auto& mixer = *static_cast<Mixer*>(self);
  if (mixer.format_ != AUDIO_S16SYS) {
    mixer.mix_into(reinterpret_cast<float*>(stream),
                   static_cast<std::size_t>(bytes) / (2 * sizeof(float)));
    return;
  }
  auto* out = reinterpret_cast<Sint16*>(stream);
  std::size_t frames = static_cast<std::size_t>(bytes) / (2 * sizeof(Sint16));
  while (frames > 0) {
    const std::size_t part = std::min(frames, mixer.mixed_.size() / 2);
    mixer.mix_into(mixer.mixed_.data(), part);
    for (std::size_t at = 0; at < 2 * part; ++at) {
      *out++ = static_cast<Sint16>(std::clamp(mixer.mixed_[at], -1.0f, 1.0f) * 32767.0f);
    }
    frames -= part;
  }
}

void Mixer::mix_into(float* out, std::size_t frames) {
  std::size_t at = read_.load(std::memory_order_relaxed);
  const std::size_t end = written_.load(std::memory_order_acquire);
  for (; at != end; ++at) {
    const Command& command = commands_[at % commands_.size()];
    if (command.tone < 0) {
      for (Voice& voice : voices_) voice.samples = nullptr;
      continue;
    }
    for (Voice& voice : voices_) {
      if (voice.samples) continue;
      voice = {&tones_[static_cast<std::size_t>(command.tone)], 0, command.gains};
      break;
    }
  }
  playing_.store(std::any_of(voices_.begin(), voices_.end(),
                             [](const Voice& voice) { return voice.samples != nullptr; }),
                 std::memory_order_release);
  read_.store(at, std::memory_order_release);
  std::fill(out, out + 2 * frames, 0.0f);
  for (Voice& voice : voices_) {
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

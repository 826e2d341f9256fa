#include "sound.h"

#include <utility>
#include <vector>

#include "tone_player.h"

namespace zerrit {

Sound::Sound(bool open, std::shared_ptr<AudioDevice> device) : device_(std::move(device)) {
  if (!open) return;
  player_ = system_tone_player();
  if (player_) {
    // No device and no thread: the system plays the tones, and only from the player's first
    // gesture, whose rate they are made at.
    player_->open();
    return;
  }
  device_.start();
}

void Sound::expect_sounds(bool soon) {
  sounds_expected_ = soon;
  device_.want_open(soon && !muted_);
}

void Sound::start(Tone tone, Gains gains) {
  if (player_) {
    player_->start(static_cast<int>(tone), gains.left, gains.right);
  } else {
    device_.mixer().start(tone, gains);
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
  player_ready_ = true;
}

void Sound::play(const FrameEvents& events) {
  if (muted_ || events.empty()) return;
  if (player_ && !player_ready_) ready_player();
  if (!ready()) return;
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
  if (!ready()) return;
  if (player_) {
    player_->silence();
  } else {
    device_.mixer().silence();
  }
}

void Sound::toggle_mute() {
  muted_ = !muted_;
  if (muted_) silence();
  device_.want_open(sounds_expected_ && !muted_);
}

void Sound::handle(const SDL_Event& event) {
  if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture) return;
  device_.lost(event.adevice.which);
}

}  // namespace zerrit

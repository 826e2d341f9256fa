#include "device.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "sound_libraries.h"

namespace zerrit {
namespace {

class SdlAudioDevice : public AudioDevice {
 public:
  SDL_AudioDeviceID open(const SDL_AudioSpec& wanted, SDL_AudioSpec& got) override {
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

  void close(SDL_AudioDeviceID device) override {
    if (device) SDL_CloseAudioDevice(device);
    SDL_AudioQuit();  // and SDL's audio threads with it
  }
};

// While a closing waits for the last sound to end, the thread looks again this often.
constexpr auto kSilenceLook = std::chrono::milliseconds(50);

}  // namespace

std::shared_ptr<AudioDevice> sdl_audio_device() {
  return std::make_shared<SdlAudioDevice>();
}

struct DeviceThread::Shared {
  explicit Shared(std::shared_ptr<AudioDevice> device) : audio(std::move(device)) {}

  // The sound's thread: opens and closes the device as wished, until told to end.
  void run();
  void open();
  void close();

  const std::shared_ptr<AudioDevice> audio;
  Mixer mixer;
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
  std::atomic<bool> ended{true};  // no thread, or none any more
};

void DeviceThread::Shared::open() {
  SDL_AudioSpec got{};
  const SDL_AudioDeviceID opened = audio->open(mixer.wanted(), got);
  if (!opened) return;
  // What the frame asked for before the device played is out of date.
  mixer.play_as(got);
  device.store(opened, std::memory_order_release);
  SDL_PauseAudioDevice(opened, 0);
  ready.store(true, std::memory_order_release);
}

void DeviceThread::Shared::close() {
  ready.store(false, std::memory_order_release);
  audio->close(device.exchange(0, std::memory_order_acq_rel));
  mixer.stop();
}

void DeviceThread::Shared::run() {
  using Clock = std::chrono::steady_clock;
  const AudioDevice::Retries retries = audio->retries();
  std::unique_lock lock(wishing);
  // A device that failed to open, or was lost, is tried again on a schedule that slows, not
  // on every wish (a pause, a new game), and never while no sounds may come: each try starts
  // SDL's audio anew, which costs a few milliseconds of the machine's time.
  bool retrying = false;
  auto retry_after = retries.first;
  Clock::time_point retry_at{};
  for (;;) {
    const unsigned wish = wishes;
    const bool want = open_wanted && !ending;
    const bool lost = std::exchange(lost_device, false);
    const bool has_device = device.load(std::memory_order_acquire) != 0;
    lock.unlock();
    if (has_device && (ending || lost || (!want && !mixer.sounding()))) {
      close();
      retrying = retrying || lost;
    } else if (want && !has_device && (!retrying || Clock::now() >= retry_at)) {
      open();
      const bool opened = device.load(std::memory_order_acquire) != 0;
      if (opened) retry_after = retries.first;
      // A device lost sooner than that after it opened is not tried again at once either.
      retry_at = Clock::now() + retry_after;
      if (!opened) retry_after = std::min(2 * retry_after, retries.most);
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

DeviceThread::DeviceThread(std::shared_ptr<AudioDevice> device)
    : shared_(std::make_shared<Shared>(std::move(device))) {}

void DeviceThread::start() {
  wanted_ = true;
  shared_->ended.store(false, std::memory_order_release);
  // The thread's own share, which it keeps until it ends.
  auto share = std::make_unique<std::shared_ptr<Shared>>(shared_);
  thread_ = SDL_CreateThread(run_in_background, "zerrit sound", share.get());
  if (thread_) {
    share.release();  // the thread's now
    return;
  }
  // No threads at all: the device opens here, and stays open.
  shared_->open();
  shared_->ended.store(true, std::memory_order_release);
}

int DeviceThread::run_in_background(void* share) {
  const std::unique_ptr<std::shared_ptr<Shared>> shared(
      static_cast<std::shared_ptr<Shared>*>(share));
  (*shared)->run();
  return 0;
}

DeviceThread::~DeviceThread() {
  if (!thread_) {
    if (shared_->device.load(std::memory_order_acquire)) shared_->close();
    return;
  }
  {
    const std::lock_guard lock(shared_->wishing);
    shared_->ending = true;
    ++shared_->wishes;
  }
  shared_->wished.notify_one();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  while (!shared_->ended.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > until) {
      // A server that never answers: the thread closes what it opens, if it ever comes back.
      SDL_DetachThread(thread_);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  SDL_WaitThread(thread_, nullptr);
}

Mixer& DeviceThread::mixer() {
  return shared_->mixer;
}

bool DeviceThread::ready() const {
  return shared_->ready.load(std::memory_order_acquire);
}

void DeviceThread::want_open(bool open) {
  if (open == wanted_ || !thread_) return;
  wanted_ = open;
  {
    const std::lock_guard lock(shared_->wishing);
    shared_->open_wanted = open;
    ++shared_->wishes;
  }
  shared_->wished.notify_one();
}

void DeviceThread::lost(SDL_AudioDeviceID which) {
  if (!ready() || which != shared_->device.load(std::memory_order_acquire)) return;
  shared_->ready.store(false, std::memory_order_release);  // silent until it is opened again
  {
    const std::lock_guard lock(shared_->wishing);
    shared_->lost_device = true;
    ++shared_->wishes;
  }
  shared_->wished.notify_one();
}

bool DeviceThread::wait_until_settled(std::chrono::milliseconds at_most) const {
  const auto until = std::chrono::steady_clock::now() + at_most;
  for (;;) {
    {
      const std::lock_guard lock(shared_->wishing);
      if (shared_->ended.load(std::memory_order_acquire) ||
          shared_->settled.load(std::memory_order_acquire) == shared_->wishes) {
        return true;
      }
    }
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace zerrit

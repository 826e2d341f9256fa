#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "messages.h"
#include "platform.h"
#include "sdl_handles.h"

// ntdll's own wait, which Windows' SDK declares in no header.
extern "C" LONG NTAPI NtDelayExecution(BOOLEAN alertable, PLARGE_INTEGER interval);

namespace zerrit::platform {
namespace {

// Windows' own words for the last error, without the full stop and line end it adds.
std::string last_error_text() {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length ? std::string(text, length) : "unknown error";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

std::wstring wide(const std::string& utf8) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(std::max(length, 1)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, text.data(), length);
  text.pop_back();  // the terminating zero
  return text;
}

bool goes_somewhere(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// Standard output's writes happen on a thread of their own: a pipe, or a console whose text is
// being selected, would otherwise hold the frame up. The frame only hands over what the thread
// is free to take.
class OutputWriter {
 public:
  OutputWriter() {
    std::thread([this] { write_forever(); }).detach();
  }

  long take(const char* bytes, std::size_t count) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || waiting_ > 0) return gone_ ? -1 : 0;
    if (gone_) return -1;
    waiting_ = std::min(count, pending_.size());
    std::copy_n(bytes, waiting_, pending_.begin());
    woken_.notify_one();
    return static_cast<long>(waiting_);
  }

 private:
  void write_forever() {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::array<char, 1024> writing{};
    for (;;) {
      std::size_t count = 0;
      {
        std::unique_lock lock(mutex_);
        woken_.wait(lock, [this] { return waiting_ > 0; });
        count = waiting_;
        std::copy_n(pending_.begin(), count, writing.begin());
      }
      DWORD written = 0;
      bool ok = true;
      for (std::size_t at = 0; ok && at < count; at += written) {
        ok = WriteFile(output, writing.data() + at, static_cast<DWORD>(count - at), &written,
                       nullptr) &&
             written > 0;
      }
      std::lock_guard lock(mutex_);
      waiting_ = 0;
      gone_ = !ok;
      if (gone_) return;
    }
  }

  std::mutex mutex_;
  std::condition_variable woken_;
  std::array<char, 1024> pending_{};
  std::size_t waiting_ = 0;
  bool gone_ = false;
};

}  // namespace

// SDL's own handling stays as it is: the displays that hang a game past its signals are the
// X and Wayland ones.
void end_on_signals() {}
void play_has_ended() {}

void prepare_process() {
  // Started from a console, a windowed program still answers --help there and tells its
  // errors there; started from the desktop there is no console, and the errors get a box.
  const bool has_output = goes_somewhere(STD_OUTPUT_HANDLE);
  const bool has_errors = goes_somewhere(STD_ERROR_HANDLE);
  if ((has_output && has_errors) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
  const auto console = [](DWORD which, FILE* stream) {
    std::freopen("CONOUT$", "w", stream);
    SetStdHandle(which, CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
  };
  if (!has_output) console(STD_OUTPUT_HANDLE, stdout);
  if (!has_errors) console(STD_ERROR_HANDLE, stderr);
}

void start_video() {
  // SDL would otherwise fall back to a driver that shows nothing and play on unseen.
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  if (!named || !*named) SDL_SetHint(SDL_HINT_VIDEODRIVER, "windows");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("starting SDL's video", SDL_GetError());
  // Nothing here takes text, and the input method would see every key first.
  SDL_StopTextInput();
}

SDL_RWops* open_font_file(const char* path, const std::string& shown_as) {
  // In the working directory first, then beside the program, which a shortcut may start
  // elsewhere.
  std::string found = path;
  std::string where = where_looked_for(path);
  struct _stat64 about {};
  if (_wstat64(wide(found).c_str(), &about) != 0 && !std::strchr(path, ':') && path[0] != '\\' &&
      path[0] != '/') {
    if (const std::unique_ptr<char, decltype(&SDL_free)> base{SDL_GetBasePath(), SDL_free}) {
      found = std::string(base.get()) + path;
      std::string beside = base.get();
      if (!beside.empty() && beside.back() == '\\') beside.pop_back();
      where += " nor beside zerrit.exe in " + beside;
    }
  }
  // A pipe, a device or a folder under that name is refused before anything reads it.
  const HANDLE file = CreateFileW(wide(found).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      throw PlatformError(no_font_file(shown_as, where));
    }
    const std::string why = last_error_text();
    // A folder cannot be opened as a file at all.
    const bool folder = _wstat64(wide(found).c_str(), &about) == 0 && !(about.st_mode & _S_IFREG);
    fail("opening the font file " + shown_as, folder ? "not a regular file" : why.c_str());
  }
  const bool regular = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  if (!regular) fail("opening the font file " + shown_as, "not a regular file");
  SDL_RWops* stream = SDL_RWFromFile(found.c_str(), "rb");  // SDL takes UTF-8 paths
  if (!stream) fail("opening the font file " + shown_as, SDL_GetError());
  return stream;
}

std::FILE* open_regular_file(const char* path, std::string& why) {
  struct _stat64 about {};
  if (_wstat64(wide(path).c_str(), &about) != 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  if (!(about.st_mode & _S_IFREG)) {
    why = "not a regular file";
    return nullptr;
  }
  std::FILE* file = _wfopen(wide(path).c_str(), L"rb");
  if (!file) why = std::strerror(errno);
  return file;
}

std::FILE* create_file(const char* path, std::string& why) {
  std::FILE* file = _wfopen(wide(path).c_str(), L"wb");
  if (!file) why = std::strerror(errno);
  return file;
}

void sleep_until(std::chrono::steady_clock::time_point deadline) {
  // NtDelayExecution waits in steps of 100 ns without a timer object: Windows wakes it at
  // its next tick (1 ms, as use_precise_timers asks), which the frame clock makes up for, and
  // Wine to the microsecond. A waitable timer under Wine waits for wineserver, which rounds
  // every wait up to a whole millisecond of its own.
  for (;;) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= decltype(left)::zero()) return;
    LARGE_INTEGER interval{};  // negative: relative, in steps of 100 ns
    interval.QuadPart = -std::max<long long>(
        1, std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100);
    NtDelayExecution(FALSE, &interval);
  }
}

void stop_to_be_looked_at() {}

void use_precise_timers() {
  // The system's tick at 1 ms instead of 15.6, for the sleep and for SDL's waits.
  static const bool asked = timeBeginPeriod(1) == TIMERR_NOERROR;
  (void)asked;
}

long write_standard_output_now(const char* bytes, std::size_t count) {
  if (!goes_somewhere(STD_OUTPUT_HANDLE)) return -1;
  // Never destroyed: its thread may be in a write when the process ends.
  static OutputWriter* const writer = std::make_unique<OutputWriter>().release();
  return writer->take(bytes, count);
}

void tell_player(const std::string& line) {
  if (goes_somewhere(STD_ERROR_HANDLE)) {
    const std::string text = line + '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
    return;
  }
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Zerrit", as_message_box_text(line).c_str(),
                           nullptr);
}

}  // namespace zerrit::platform

// One keyboard on a wlroots compositor's seat, kept for as long as standard input stays open:
// each line "press KEY" or "release KEY" (an xkb key name such as s, P, F11, Escape, Up) is sent
// as the key of the US layout that types it, and answered "ok" once the compositor has it.
// "ready" tells that the keyboard is on the seat. One keyboard for a whole test: every keyboard
// that joins a seat makes the compositor hand the focus round again.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "freed_by.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

using zerrit::FreedBy;
using DisplayPtr = std::unique_ptr<wl_display, FreedBy<wl_display_disconnect>>;
using RegistryPtr = std::unique_ptr<wl_registry, FreedBy<wl_registry_destroy>>;
using SeatPtr = std::unique_ptr<wl_seat, FreedBy<wl_seat_destroy>>;
using ManagerPtr = std::unique_ptr<zwp_virtual_keyboard_manager_v1,
                                   FreedBy<zwp_virtual_keyboard_manager_v1_destroy>>;
using KeyboardPtr =
    std::unique_ptr<zwp_virtual_keyboard_v1, FreedBy<zwp_virtual_keyboard_v1_destroy>>;
using ContextPtr = std::unique_ptr<xkb_context, FreedBy<xkb_context_unref>>;
using KeymapPtr = std::unique_ptr<xkb_keymap, FreedBy<xkb_keymap_unref>>;

struct Globals {
  SeatPtr seat;
  ManagerPtr manager;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto& globals = *static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals.seat) {
    globals.seat.reset(
        static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    globals.manager.reset(static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1)));
  }
}

void global_remove(void*, wl_registry*, uint32_t) {}

int fail(const char* what) {
  std::fprintf(stderr, "virtual_keyboard: %s\n", what);
  return 1;
}

// The compositor reads the keymap from a file: the text with its final NUL.
bool send_keymap(zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap) {
  const std::unique_ptr<char, FreedBy<[](char* text) { std::free(text); }>> text{
      xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1)};
  if (!text) return false;
  const std::size_t size = std::strlen(text.get()) + 1;
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.get(), size) == static_cast<ssize_t>(size);
  if (written) zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  close(fd);
  return written;
}

// The evdev code of the key typing this symbol on its first level, or -1.
int key_for(xkb_keymap* keymap, xkb_keysym_t wanted) {
  for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
       ++code) {
    const xkb_keysym_t* symbols = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &symbols);
    for (int at = 0; at < count; ++at) {
      if (symbols[at] == wanted) return static_cast<int>(code) - 8;  // xkb counts from 8
    }
  }
  return -1;
}

uint32_t now_ms() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int main() {
  const DisplayPtr display{wl_display_connect(nullptr)};
  if (!display) return fail("cannot connect to the Wayland display");
  Globals globals;
  const wl_registry_listener listener{global, global_remove};
  const RegistryPtr registry{wl_display_get_registry(display.get())};
  wl_registry_add_listener(registry.get(), &listener, &globals);
  if (wl_display_roundtrip(display.get()) < 0) return fail("the display went away");
  if (!globals.seat || !globals.manager) return fail("no seat or no virtual keyboards here");

  const ContextPtr context{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  const KeymapPtr keymap{
      context ? xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
              : nullptr};
  if (!keymap) return fail("cannot make the US keymap");
  const KeyboardPtr keyboard{zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
      globals.manager.get(), globals.seat.get())};
  if (!send_keymap(keyboard.get(), keymap.get())) return fail("cannot hand over the keymap");
  if (wl_display_roundtrip(display.get()) < 0) return fail("the compositor refused the keyboard");
  std::cout << "ready" << std::endl;

  std::string action, name;
  while (std::cin >> action >> name) {
    const bool press = action == "press";
    if (!press && action != "release") return fail("expected press or release");
    const int key = key_for(keymap.get(), xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS));
    if (key < 0) return fail("no such key on the US layout");
    zwp_virtual_keyboard_v1_key(
        keyboard.get(), now_ms(), static_cast<uint32_t>(key),
        press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (wl_display_roundtrip(display.get()) < 0) return fail("the display went away");
    std::cout << "ok" << std::endl;
  }
  return 0;
}

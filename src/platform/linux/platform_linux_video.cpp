// Starting video on a Linux desktop: X11 where DISPLAY is set, else Wayland.
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "libdecor_plugin.h"
#include "platform.h"
#include "sdl_handles.h"

namespace zerrit::platform {
namespace {

bool is_set(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// What the X server DISPLAY names makes of a connection: whether it takes one (a server that
// wants an authorisation the player lacks refuses it), and how many screens it has.
struct XServer {
  bool takes_connections = false;
  int screens = 0;
};
XServer ask_x_server() {
  // libxcb writes a refusing server's reason on standard error, as SDL's Xlib would again:
  // the game says what the player needs to know itself. Only the main thread runs yet.
  const int error_output = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (error_output >= 0 && nowhere >= 0) dup2(nowhere, STDERR_FILENO);
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (error_output >= 0 && nowhere >= 0) dup2(error_output, STDERR_FILENO);
  if (nowhere >= 0) close(nowhere);
  if (error_output >= 0) close(error_output);
  const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned{connection,
                                                                           xcb_disconnect};
  if (xcb_connection_has_error(connection)) return {};
  return {true, xcb_setup_roots_length(xcb_get_setup(connection))};
}

bool start_video_on(const char* driver) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void start_video_driver() {
  // SDL's XRandR displays of all the screens share one set of coordinates, so it opens the
  // window on the first screen, sized for it, whichever DISPLAY names. Without XRandR it
  // knows only the screen DISPLAY names. A player's own SDL_VIDEO_X11_XRANDR still wins.
  const XServer x_server = is_set("DISPLAY") ? ask_x_server() : XServer{};
  if (x_server.screens > 1) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
  if (is_set("SDL_VIDEODRIVER")) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("starting SDL's video", SDL_GetError());
    return;
  }
  // SDL would otherwise fall back to a driver that shows nothing and play on unseen. Wayland
  // is only tried where libwayland can find its socket without complaining on stderr: in the
  // runtime folder, or at the whole path WAYLAND_DISPLAY names.
  // A Wayland desktop's DISPLAY names its Xwayland, which the game takes too: measured on
  // GNOME's and KDE's compositors, their Xwayland costs no more in play than their native
  // window, and less with the picture standing still, and their window manager draws the
  // title bar. SDL_VIDEODRIVER=wayland takes the native window.
  std::string tried;
  if (is_set("DISPLAY")) {
    if (x_server.takes_connections && start_video_on("x11")) return;
    tried = std::string("cannot reach DISPLAY=") + std::getenv("DISPLAY");
  } else {
    tried = "DISPLAY is not set";
  }
  const char* wayland = is_set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
  if (is_set("XDG_RUNTIME_DIR") || wayland[0] == '/') {
    // Without libdecor's plugin, libdecor says so in two lines and draws nothing: SDL then
    // asks the compositor for decorations instead, and the game says the one thing needed.
    if (!libdecor_has_plugin()) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (start_video_on("wayland")) return;
    tried += std::string(", and cannot reach the Wayland display ") + wayland;
  } else if (is_set("WAYLAND_DISPLAY")) {
    tried += std::string(", and WAYLAND_DISPLAY=") + wayland + " has no XDG_RUNTIME_DIR to be in";
  }
  fail("no display to show the window on", tried.c_str());
}

}  // namespace

void start_video() {
  start_video_driver();
  // Nothing here takes text, and an input method would see every key first: a bus call a
  // key, and W or S kept for a word being written.
  SDL_StopTextInput();
}

}  // namespace zerrit::platform

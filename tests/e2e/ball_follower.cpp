// Two players who keep each paddle's middle on the first ball's height, pressing and letting
// go of the real keys (XTest, as xdotool does) while watching the window; after a loss they
// press Space, unless told --leave-lost (whoever watches them starts the next game). Told
// --only blue or --only red, one player steers that paddle alone with its keys (W / S, Up /
// Down), as at one of two machines playing online. Runs until SIGTERM, then lets go of every
// key.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>

namespace {

volatile std::sig_atomic_t stopping = 0;

constexpr int kWidth = 1280, kHeight = 720, kFieldTop = 100;

struct Player {
  KeySym up, down;
  int column;            // a column inside this player's paddle
  unsigned long colour;  // the paddle's colour as 0xRRGGBB
  KeySym held = NoSymbol;
};

unsigned long rgb(XImage* image, int x, int y) {
  const unsigned long pixel = XGetPixel(image, x, y);
  auto channel = [pixel](unsigned long mask) {
    if (!mask) return 0UL;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return ((pixel & mask) >> shift) * 255 / top;
  };
  return (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) |
         channel(image->blue_mask);
}

void hold(Display* display, Player& player, KeySym wanted) {
  if (wanted == player.held) return;
  if (player.held != NoSymbol) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, player.held), False, CurrentTime);
  }
  if (wanted != NoSymbol) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, wanted), True, CurrentTime);
  }
  player.held = wanted;
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  bool leave_lost = false, usage = argc < 2;
  const char* only = nullptr;
  for (int i = 2; i < argc && !usage; ++i) {
    if (std::strcmp(argv[i], "--leave-lost") == 0) {
      leave_lost = true;
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc &&
               (std::strcmp(argv[i + 1], "blue") == 0 || std::strcmp(argv[i + 1], "red") == 0)) {
      only = argv[++i];
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fprintf(stderr, "usage: ball_follower WINDOW_ID [--leave-lost] [--only blue|red]\n");
    return 2;
  }
  std::signal(SIGTERM, [](int) { stopping = 1; });
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 1;
  // The window going is how a game ends: its capture fails, and the player stops.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const Window window = std::strtoul(argv[1], nullptr, 0);
  Player both[] = {{XK_w, XK_s, 5, 0x0000FF}, {XK_Up, XK_Down, 1275, 0xFF0000}};
  std::span<Player> players(both);
  if (only) players = players.subspan(std::strcmp(only, "blue") == 0 ? 0 : 1, 1);
  const timespec pause{0, 3'000'000};
  while (!stopping) {
    XImage* image = XGetImage(display, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!image) break;  // the window is gone
    // The lost banner is red across the middle of the field.
    bool lost = false;
    for (int x = 300; x < 980 && !lost; x += 2) lost = rgb(image, x, 360) == 0xFF0000;
    // The first ball: the white disc nearest the field's middle column band is enough here.
    int top = -1, bottom = -1;
    for (int y = kFieldTop + 2; y < kHeight; y += 2) {
      for (int x = 20; x < kWidth - 20; x += 8) {
        if (rgb(image, x, y) == 0xFFFFFF) {
          if (top < 0) top = y;
          bottom = y;
          break;
        }
      }
    }
    for (Player& player : players) {
      int paddle_top = -1, paddle_bottom = -1;
      for (int y = kFieldTop - 4; y < kHeight; ++y) {
        if (rgb(image, player.column, y) == player.colour) {
          if (paddle_top < 0) paddle_top = y;
          paddle_bottom = y;
        }
      }
      KeySym wanted = NoSymbol;
      if (top >= 0 && paddle_top >= 0 && !lost) {
        const int target = (top + bottom) / 2, middle = (paddle_top + paddle_bottom) / 2;
        if (target < middle - 8) wanted = player.up;
        if (target > middle + 8) wanted = player.down;
      }
      hold(display, player, wanted);
    }
    XDestroyImage(image);
    if (lost && !leave_lost) {
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_space), True, CurrentTime);
      XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_space), False, CurrentTime);
      XFlush(display);
    }
    nanosleep(&pause, nullptr);
  }
  for (Player& player : players) hold(display, player, NoSymbol);
  XCloseDisplay(display);
  return 0;
}

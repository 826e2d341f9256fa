// Two players who press and let go of their paddle's real keys (XTest, as xdotool does) at a
// fixed, seeded rhythm, and time each press: until their own paddle moves in their own window,
// and until it moves in the other player's window. Online, blue plays on the host's display
// with W/S and red on the joiner's with Up/Down; given one display, both play on its window,
// as two players at one keyboard. Blue starts the next game after a loss.
//
//   online_players SEED SECONDS BLUE_DISPLAY BLUE_WINDOW [RED_DISPLAY RED_WINDOW]
//
// Prints a line for each press, "press SIDE OWN_MS OTHER_MS" (OTHER_MS -1 where there is no
// other window, or the paddle was not seen to move there), until SECONDS are up or SIGTERM.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> stopping{false};
std::mutex printing;

constexpr int kHeight = 720, kFieldTop = 100, kPaddleHeight = 100;
// A paddle this near the field's edge is sent away from it.
constexpr int kNearTop = kFieldTop + 80, kNearBottom = kHeight - kPaddleHeight - 80;
// A press whose paddle has not moved by then went unanswered: the game was lost or paused.
constexpr auto kGivenUpAfter = std::chrono::milliseconds(1500);

struct View {
  Display* display;
  Window window;
};

unsigned long rgb(XImage* image, int x, int y) {
  const unsigned long pixel = XGetPixel(image, x, y);
  auto channel = [pixel](unsigned long mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return ((pixel & mask) >> shift) * 255 / (mask >> shift);
  };
  return (channel(image->red_mask) << 16) | (channel(image->green_mask) << 8) |
         channel(image->blue_mask);
}

// The top of the paddle of `colour` in the window's `column`, or -1 where none shows.
int paddle_top(const View& view, int column, unsigned long colour) {
  XImage* image = XGetImage(view.display, view.window, column, 0, 1, kHeight, AllPlanes, ZPixmap);
  if (!image) return -1;
  int top = -1;
  for (int y = kFieldTop - 4; y < kHeight && top < 0; ++y) {
    if (rgb(image, 0, y) == colour) top = y;
  }
  XDestroyImage(image);
  return top;
}

// The lost banner is red across the middle of the field.
bool lost(const View& view) {
  XImage* image = XGetImage(view.display, view.window, 300, 360, 680, 1, AllPlanes, ZPixmap);
  if (!image) return false;
  bool red = false;
  for (int x = 0; x < 680 && !red; x += 2) red = rgb(image, x, 0) == 0xFF0000;
  XDestroyImage(image);
  return red;
}

void key(Display* display, KeySym sym, bool down) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
  XSync(display, False);  // the server has it: the time runs from here
}

void sleep_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Player {
  const char* name;
  KeySym up, down;
  int column;
  unsigned long colour;
  View own, other;  // other.display is null where both play on one window
  unsigned seed;
  bool starts_games;

  // Waits until the paddle stands still in every window, so that a press is timed from rest:
  // online, the last let-go reaches the other's window a round trip's half later.
  bool at_rest(int& own_top, int& other_top) const {
    for (int tries = 0; tries < 200 && !stopping; ++tries) {
      own_top = paddle_top(own, column, colour);
      other_top = other.display ? paddle_top(other, column, colour) : -1;
      sleep_ms(25);
      if (own_top >= 0 && own_top == paddle_top(own, column, colour) &&
          (!other.display || other_top == paddle_top(other, column, colour))) {
        return true;
      }
    }
    return false;
  }

  void play(Clock::time_point until) const {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gap(150, 450), held(100, 300), coin(0, 1);
    while (!stopping && Clock::now() < until) {
      if (lost(own)) {
        if (starts_games) {
          sleep_ms(200);
          key(own.display, XK_space, true);
          key(own.display, XK_space, false);
        }
        sleep_ms(100);
        continue;
      }
      sleep_ms(gap(random));
      int own_before = 0, other_before = 0;
      if (!at_rest(own_before, other_before) || lost(own)) continue;
      const bool going_down =
          own_before < kNearTop || (own_before <= kNearBottom && coin(random) == 1);
      const KeySym pressed = going_down ? down : up;
      const auto moved = [going_down](int before, int now) {
        return now >= 0 && (going_down ? now > before : now < before);
      };
      const int hold_ms = held(random);
      key(own.display, pressed, true);
      const Clock::time_point pressed_at = Clock::now();
      double own_ms = -1, other_ms = -1;
      bool lost_meanwhile = false;  // the paddle waits for the next game: not timed
      for (int polls = 1; Clock::now() - pressed_at < kGivenUpAfter && !stopping; ++polls) {
        if (polls % 16 == 0 && lost(own)) {
          lost_meanwhile = true;
          break;
        }
        if (own_ms < 0 && moved(own_before, paddle_top(own, column, colour))) {
          own_ms = ms_since(pressed_at);
        }
        if (other.display && other_ms < 0 &&
            moved(other_before, paddle_top(other, column, colour))) {
          other_ms = ms_since(pressed_at);
        }
        if (own_ms >= 0 && (other_ms >= 0 || !other.display) && ms_since(pressed_at) >= hold_ms) {
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      key(own.display, pressed, false);
      if (own_ms < 0 || lost_meanwhile || lost(own)) continue;
      const std::lock_guard<std::mutex> lock(printing);
      std::printf("press %s %.2f %.2f\n", name, own_ms, other_ms);
      std::fflush(stdout);
    }
  }
};

View open_view(const char* display_name, const char* window) {
  Display* display = XOpenDisplay(display_name);
  if (!display) {
    std::fprintf(stderr, "online_players: cannot open display %s\n", display_name);
    std::exit(1);
  }
  return {display, static_cast<Window>(std::strtoul(window, nullptr, 0))};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 7) {
    std::fprintf(stderr,
                 "usage: online_players SEED SECONDS BLUE_DISPLAY BLUE_WINDOW "
                 "[RED_DISPLAY RED_WINDOW]\n");
    return 2;
  }
  std::signal(SIGTERM, [](int) { stopping = true; });
  XInitThreads();
  const unsigned seed = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const auto until =
      Clock::now() + std::chrono::milliseconds(static_cast<long long>(std::atof(argv[2]) * 1000));
  const bool online = argc == 7;
  const char* red_display = online ? argv[5] : argv[3];
  const char* red_window = online ? argv[6] : argv[4];
  // Each thread has connections of its own.
  Player blue{.name = "blue",
              .up = XK_w,
              .down = XK_s,
              .column = 5,
              .colour = 0x0000FF,
              .own = open_view(argv[3], argv[4]),
              .other = online ? open_view(red_display, red_window) : View{},
              .seed = seed,
              .starts_games = true};
  Player red{.name = "red",
             .up = XK_Up,
             .down = XK_Down,
             .column = 1275,
             .colour = 0xFF0000,
             .own = open_view(red_display, red_window),
             .other = online ? open_view(argv[3], argv[4]) : View{},
             .seed = seed + 1,
             .starts_games = false};
  std::thread blue_plays([&] { blue.play(until); });
  red.play(until);
  blue_plays.join();
  for (const Player* player : {&blue, &red}) {
    XCloseDisplay(player->own.display);
    if (player->other.display) XCloseDisplay(player->other.display);
  }
  return 0;
}

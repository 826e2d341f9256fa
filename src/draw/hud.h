// The band above the field: separator, level, score, high score, frame rate, the sound-off
// mark, the round trip to the other player; the banners and notices over the field.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "changed_regions.h"
#include "game_state.h"
#include "sdl_handles.h"
#include "sprite.h"

namespace zerrit {

inline constexpr const char* kFontFile = "SigmaFive.otf";

class Hud {
 public:
  // Opens the font file and renders the labels that never change.
  Hud(const char* font_path, Uint32 pixel_format);

  // Before a frame is drawn: the labels for these numbers, rendered anew where they changed.
  void update(const GameState& state, int fps);
  // The same for the level, score and high-score labels alone, ahead of the frame.
  void prepare(const GameState& state);
  // Whether the band tells that the sound is off (muted), from the next drawing on.
  void show_sound_off(bool off) { sound_off_ = off; }
  bool shows_sound_off() const { return sound_off_; }
  // The round trip to the other player, in milliseconds, beside the frame rate; nothing when
  // empty. Cheap to call every frame: only digits laid out afresh, nothing rendered.
  void show_round_trip(std::optional<int> ms);
  // A notice over the field, of one line or two, until cleared; rendered only when its text
  // changes. An empty first line is no notice.
  void show_notice(std::string_view first_line, std::string_view second_line = {});
  void clear_notice() { show_notice({}); }
  // Where each label and banner stands and how it looks, for this frame's changed regions.
  void place(Scene& scene, const GameState& state) const;

  void draw_separator(const Canvas& canvas) const;
  void draw_labels(const Canvas& canvas) const;
  void draw_lost_banner(const Canvas& canvas) const;
  void draw_pause_banner(const Canvas& canvas) const;
  // Over the field, the balls and a banner: above the banner where one shows.
  void draw_notice(const Canvas& canvas, const GameState& state) const;

 private:
  // A number label, rendered again only when its number changes.
  struct Label {
    TTF_Font* font = nullptr;
    const char* prefix = "";
    int shown = 0;
    SurfacePtr text;
    Rect rect;
  };

  // A number label put together from pictures of its prefix, of each digit and of its suffix,
  // made once: the frame rate changes nearly every frame when the loop runs uncapped, and
  // rendering it anew each time would cost more than the rest of the band.
  struct DigitLabel {
    SurfacePtr prefix;
    SurfacePtr suffix;  // none for the frame rate
    std::array<SurfacePtr, 10> digits;
    std::array<int, 10> advances{};
    int shown = 0;
    std::array<char, 16> shown_digits{};
    int digit_count = 1;
    Rect rect;
  };

  SurfacePtr render(TTF_Font* with, const char* text, Colour colour) const;
  Label start_label(TTF_Font* with, const char* prefix, int number, int cx, int cy) const;
  DigitLabel start_digit_label(TTF_Font* with, const char* prefix, const char* suffix = "") const;
  void show(Label& label, int number) const;
  // Lays the digits out for this number, the label's size with them; false where it shows
  // that number already.
  static bool lay_out(DigitLabel& label, int number);
  // Where the notice stands this frame: clear of the banner that shows, if any.
  Rect notice_rect(const GameState& state) const;
  static void draw(const Canvas& canvas, const DigitLabel& label);
  static void blit(const Canvas& canvas, const SurfacePtr& text, const Rect& at);

  Uint32 pixel_format_;
  FontPtr font;
  FontPtr fpsfont;
  Label level_;
  Label score_;
  Label highScore_;
  DigitLabel fps_;
  SurfacePtr lostText;
  Rect lostTextRect;
  SurfacePtr pausedText;
  Rect pausedTextRect;
  SurfacePtr soundOffText;
  Rect soundOffTextRect;
  bool sound_off_ = false;
  DigitLabel round_trip_;
  bool round_trip_on_ = false;
  // The notice's lines as given, their pictures, and a count of the texts it has had, which
  // tells the changed regions that a notice of the same size reads differently.
  std::string notice_lines_[2];
  SurfacePtr notice_text_[2];
  Rect notice_line_rect_[2];  // each line's place, where no banner shows
  Rect notice_block_;         // the lines together, centred on the field's middle
  long long notice_texts_ = 0;
};

}  // namespace zerrit

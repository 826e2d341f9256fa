// The band above the field: separator, level, score, high score, frame rate, the sound-off
// mark, lost banner.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>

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
  // Where each label and banner stands and how it looks, for this frame's changed regions.
  void place(Scene& scene, const GameState& state) const;

  void draw_separator(const Canvas& canvas) const;
  void draw_labels(const Canvas& canvas) const;
  void draw_lost_banner(const Canvas& canvas) const;
  void draw_pause_banner(const Canvas& canvas) const;

 private:
  // A number label, rendered again only when its number changes.
  struct Label {
    TTF_Font* font = nullptr;
    const char* prefix = "";
    int shown = 0;
    SurfacePtr text;
    Rect rect;
  };

  // A number label put together from pictures of its prefix and of each digit, made once:
  // the frame rate changes nearly every frame when the loop runs uncapped, and rendering it
  // anew each time would cost more than the rest of the band.
  struct DigitLabel {
    SurfacePtr prefix;
    std::array<SurfacePtr, 10> digits;
    std::array<int, 10> advances{};
    int shown = 0;
    std::array<char, 16> shown_digits{};
    int digit_count = 1;
    Rect rect;
  };

  SurfacePtr render(TTF_Font* with, const char* text, Colour colour) const;
  Label start_label(TTF_Font* with, const char* prefix, int number, int cx, int cy) const;
  DigitLabel start_digit_label(TTF_Font* with, const char* prefix) const;
  void show(Label& label, int number) const;
  static void show(DigitLabel& label, int number, int cx, int cy);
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
};

}  // namespace zerrit

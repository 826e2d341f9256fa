// The band above the field: separator, level, score, high score, frame rate, lost banner.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>

#include "game_state.h"
#include "sdl_handles.h"
#include "sprite.h"

namespace zerrit {

inline constexpr const char* kFontFile = "SigmaFive.otf";

class Hud {
 public:
  // Opens the font file and renders the labels that never change.
  Hud(const char* font_path, Uint32 pixel_format);

  void draw_separator(SDL_Surface* screen) const;
  void draw_labels(SDL_Surface* screen, const GameState& state, int fps);
  void draw_lost_banner(SDL_Surface* screen) const;
  void draw_pause_banner(SDL_Surface* screen) const;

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
  };

  SurfacePtr render(TTF_Font* with, const char* text, Colour colour) const;
  Label start_label(TTF_Font* with, const char* prefix, int number, int cx, int cy) const;
  DigitLabel start_digit_label(TTF_Font* with, const char* prefix) const;
  void show(Label& label, int number) const;
  static void draw_centred(SDL_Surface* screen, const DigitLabel& label, int number, int cx,
                           int cy);
  static void blit(SDL_Surface* screen, const SurfacePtr& text, const Rect& at);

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
};

}  // namespace zerrit

// The band above the field: separator, level, score, high score, frame rate, lost banner.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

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

 private:
  // A number label, rendered again only when its number changes.
  struct Label {
    TTF_Font* font = nullptr;
    const char* prefix = "";
    bool prepared_for_blits = true;
    int shown = 0;
    SurfacePtr text;
    Rect rect;
  };

  SurfacePtr render(TTF_Font* with, const char* text, Colour colour, bool prepared) const;
  Label start_label(TTF_Font* with, const char* prefix, int number, int cx, int cy,
                    bool prepared = true) const;
  void show(Label& label, int number) const;
  static void blit(SDL_Surface* screen, const SurfacePtr& text, const Rect& at);

  Uint32 pixel_format_;
  FontPtr font;
  FontPtr fpsfont;
  Label level_;
  Label score_;
  Label highScore_;
  Label fps_;
  SurfacePtr lostText;
  Rect lostTextRect;
};

}  // namespace zerrit

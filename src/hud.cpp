#include "hud.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string>

namespace zerrit {
namespace {

constexpr int kSeparatorRow = 96;
constexpr int kSeparatorThickness = 2;
constexpr const char* kLostMessage = "You lost!, Press [Space] to restart";

FontPtr open_font(const char* path, int size) {
  FontPtr opened{TTF_OpenFont(path, size)};
  if (!opened) fail(std::string("opening the font file ") + kFontFile, TTF_GetError());
  return opened;
}

Rect rect_of(const SDL_Surface* picture) {
  return Rect{0, 0, picture->w, picture->h};
}

}  // namespace

Hud::Hud(const char* font_path, Uint32 pixel_format)
    : pixel_format_(pixel_format),
      font(open_font(font_path, 30)),
      fpsfont(open_font(font_path, 13)),
      level_(start_label(font.get(), "Level: ", 1, 200, 50)),
      score_(start_label(font.get(), "Current Score: ", 0, 600, 50)),
      highScore_(start_label(font.get(), "High Score: ", 0, 1050, 50)),
      // The frame-rate label can change every frame: preparing it would cost more than it saves.
      fps_(start_label(fpsfont.get(), "FPS: ", 0, 40, 10, false)),
      lostText(render(font.get(), kLostMessage, kRed, true)),
      lostTextRect(rect_of(lostText.get())) {
  lostTextRect.set_center(640, 360);
}

// A prepared picture costs more to make and less to draw each frame.
SurfacePtr Hud::render(TTF_Font* with, const char* text, Colour colour, bool prepared) const {
  SurfacePtr solid{TTF_RenderUTF8_Solid(with, text, SDL_Color{colour.r, colour.g, colour.b, 255})};
  if (!solid) fail(std::string("drawing text with the font file ") + kFontFile, TTF_GetError());
  if (!prepared) return solid;
  // In the window's format, so that every frame's blit copies without converting.
  SurfacePtr converted{SDL_ConvertSurfaceFormat(solid.get(), pixel_format_, 0)};
  if (!converted) fail("preparing a label", SDL_GetError());
  // Run-length encoding lets each blit skip the transparent runs between the glyphs.
  SDL_SetSurfaceRLE(converted.get(), 1);
  return converted;
}

Hud::Label Hud::start_label(TTF_Font* with, const char* prefix, int number, int cx, int cy,
                            bool prepared) const {
  Label label;
  label.font = with;
  label.prefix = prefix;
  label.prepared_for_blits = prepared;
  show(label, number);
  label.rect.set_center(cx, cy);
  return label;
}

void Hud::show(Label& label, int number) const {
  if (label.text && number == label.shown) return;
  // Built in place: a frame whose numbers did not change allocates nothing.
  std::array<char, 64> words{};
  const std::size_t prefix_length = std::strlen(label.prefix);
  std::memcpy(words.data(), label.prefix, prefix_length);
  std::to_chars(words.data() + prefix_length, words.data() + words.size() - 1, number);
  label.text = render(label.font, words.data(), kWhite, label.prepared_for_blits);
  label.rect.w = label.text->w;
  label.rect.h = label.text->h;
  label.shown = number;
}

void Hud::blit(SDL_Surface* screen, const SurfacePtr& text, const Rect& at) {
  SDL_Rect corner{at.x, at.y, 0, 0};
  SDL_BlitSurface(text.get(), nullptr, screen, &corner);
}

void Hud::draw_separator(SDL_Surface* screen) const {
  SDL_Rect line{0, kSeparatorRow, kWindowWidth, kSeparatorThickness};
  SDL_FillRect(screen, &line, map_colour(screen, kWhite));
}

void Hud::draw_labels(SDL_Surface* screen, const GameState& state, int fps) {
  // Level and score keep the corner they had at start-up: the score grows to the right.
  show(level_, state.level);
  blit(screen, level_.text, level_.rect);
  show(score_, state.score);
  blit(screen, score_.text, score_.rect);
  // High score and frame rate are centred afresh, so they stay centred as they grow.
  show(highScore_, state.highscore);
  highScore_.rect.set_center(1050, 50);
  blit(screen, highScore_.text, highScore_.rect);
  show(fps_, fps);
  fps_.rect.set_center(40, 10);
  blit(screen, fps_.text, fps_.rect);
}

void Hud::draw_lost_banner(SDL_Surface* screen) const {
  blit(screen, lostText, lostTextRect);
}

}  // namespace zerrit

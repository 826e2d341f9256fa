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
      fpsfont(open_font(font_path, 13)) {
  level_.shown = 1;
  level_.text = render(font.get(), "Level: ", level_.shown, kWhite);
  level_.rect = rect_of(level_.text.get());
  level_.rect.set_center(200, 50);

  score_.shown = 0;
  score_.text = render(font.get(), "Current Score: ", score_.shown, kWhite);
  score_.rect = rect_of(score_.text.get());
  score_.rect.set_center(600, 50);

  lost_.text = render(font.get(), kLostMessage, -1, kRed);
  lost_.rect = rect_of(lost_.text.get());
  lost_.rect.set_center(640, 360);

  highScore_.shown = 0;
  highScore_.text = render(font.get(), "High Score: ", highScore_.shown, kWhite);
  highScore_.rect = rect_of(highScore_.text.get());
  highScore_.rect.set_center(1050, 50);

  fps_.shown = 0;
  fps_.text = render(fpsfont.get(), "FPS: ", fps_.shown, kWhite);
  fps_.rect = rect_of(fps_.text.get());
  fps_.rect.set_center(40, 10);
}

// A negative number renders the prefix alone.
SurfacePtr Hud::render(TTF_Font* with, const char* prefix, int number, Colour colour) const {
  std::array<char, 64> text{};
  const std::size_t prefix_length = std::strlen(prefix);
  std::memcpy(text.data(), prefix, prefix_length);
  if (number >= 0) {
    std::to_chars(text.data() + prefix_length, text.data() + text.size() - 1, number);
  }
  SurfacePtr solid{
      TTF_RenderUTF8_Solid(with, text.data(), SDL_Color{colour.r, colour.g, colour.b, 255})};
  if (!solid) fail(std::string("drawing text with the font file ") + kFontFile, TTF_GetError());
  // In the window's format once, so that every frame's blit copies without converting.
  SurfacePtr converted{SDL_ConvertSurfaceFormat(solid.get(), pixel_format_, 0)};
  if (!converted) fail("preparing a label", SDL_GetError());
  // Run-length encoding lets each blit skip the transparent runs between the glyphs.
  SDL_SetSurfaceRLE(converted.get(), 1);
  return converted;
}

void Hud::refresh(Label& label, TTF_Font* with, const char* prefix, int number) const {
  if (number == label.shown) return;
  label.text = render(with, prefix, number, kWhite);
  label.rect.w = label.text->w;
  label.rect.h = label.text->h;
  label.shown = number;
}

void Hud::blit(SDL_Surface* screen, const Label& label) {
  SDL_Rect at{label.rect.x, label.rect.y, 0, 0};
  SDL_BlitSurface(label.text.get(), nullptr, screen, &at);
}

void Hud::draw_separator(SDL_Surface* screen) const {
  SDL_Rect line{0, kSeparatorRow, kWindowWidth, kSeparatorThickness};
  SDL_FillRect(screen, &line, map_colour(screen, kWhite));
}

void Hud::draw_labels(SDL_Surface* screen, const GameState& state, int fps) {
  // Level and score keep the corner they had at start-up: the score grows to the right.
  refresh(level_, font.get(), "Level: ", state.level);
  blit(screen, level_);
  refresh(score_, font.get(), "Current Score: ", state.score);
  blit(screen, score_);
  // High score and frame rate are centred afresh, so they stay centred as they grow.
  refresh(highScore_, font.get(), "High Score: ", state.highscore);
  highScore_.rect.set_center(1050, 50);
  blit(screen, highScore_);
  refresh(fps_, fpsfont.get(), "FPS: ", fps);
  fps_.rect.set_center(40, 10);
  blit(screen, fps_);
}

void Hud::draw_lost_banner(SDL_Surface* screen) const {
  blit(screen, lost_);
}

}  // namespace zerrit

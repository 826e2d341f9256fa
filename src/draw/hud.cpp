#include "hud.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "platform.h"

namespace zerrit {
namespace {

constexpr int kSeparatorRow = 96;
constexpr int kSeparatorThickness = 2;
constexpr const char* kLostMessage = "You lost!, Press [Space] to restart";
constexpr const char* kPausedMessage = "Paused, press [P] to resume";
constexpr const char* kSoundOffMessage = "Sound off";
constexpr const char* kRoundTripPrefix = "Round trip: ";
constexpr const char* kRoundTripSuffix = " ms";
// The frame-rate label's centre, and the sound-off mark's beside it, clear of the frame rate
// however many digits it grows to.
constexpr int kFpsCentreX = 40;
constexpr int kFpsCentreY = 10;
constexpr int kSoundOffCentreX = 130;
// The round trip's left edge stays put as its number changes, this far right of the mark.
constexpr int kRoundTripGap = 20;
// Between a notice and the banner below it.
constexpr int kNoticeGap = 12;
// The middle of the playing field, below the band.
constexpr int kFieldCentreX = 640;
constexpr int kFieldCentreY = (kFieldTop + kFieldBottom) / 2;

FontPtr open_font(const char* path, int size) {
  FontPtr opened{TTF_OpenFontRW(platform::open_font_file(path, kFontFile), 1, size)};
  if (!opened) fail(std::string("opening the font file ") + kFontFile, TTF_GetError());
  return opened;
}

// How far the pen moves past this glyph.
int advance_of(TTF_Font* font, char glyph) {
  int advance = 0;
  if (TTF_GlyphMetrics(font, glyph, nullptr, nullptr, nullptr, nullptr, &advance) != 0) {
    fail(std::string("measuring text with the font file ") + kFontFile, TTF_GetError());
  }
  return advance;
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
      fps_(start_digit_label(fpsfont.get(), "FPS: ")),
      lostText(render(font.get(), kLostMessage, kRed)),
      lostTextRect(rect_of(lostText.get())),
      pausedText(render(font.get(), kPausedMessage, kWhite)),
      pausedTextRect(rect_of(pausedText.get())),
      soundOffText(render(fpsfont.get(), kSoundOffMessage, kWhite)),
      soundOffTextRect(rect_of(soundOffText.get())),
      round_trip_(start_digit_label(fpsfont.get(), kRoundTripPrefix, kRoundTripSuffix)) {
  lostTextRect.set_center(640, 360);
  pausedTextRect.set_center(kFieldCentreX, kFieldCentreY);
  soundOffTextRect.set_center(kSoundOffCentreX, kFpsCentreY);
}

SurfacePtr Hud::render(TTF_Font* with, const char* text, Colour colour) const {
  SurfacePtr solid{TTF_RenderUTF8_Solid(with, text, SDL_Color{colour.r, colour.g, colour.b, 255})};
  if (!solid) fail(std::string("drawing text with the font file ") + kFontFile, TTF_GetError());
  // In the window's format, so that every frame's blit copies without converting.
  SurfacePtr converted{SDL_ConvertSurfaceFormat(solid.get(), pixel_format_, 0)};
  if (!converted) fail("preparing a label", SDL_GetError());
  // Run-length encoding lets each blit skip the transparent runs between the glyphs.
  SDL_SetSurfaceRLE(converted.get(), 1);
  return converted;
}

Hud::Label Hud::start_label(TTF_Font* with, const char* prefix, int number, int cx, int cy) const {
  Label label;
  label.font = with;
  label.prefix = prefix;
  show(label, number);
  label.rect.set_center(cx, cy);
  return label;
}

Hud::DigitLabel Hud::start_digit_label(TTF_Font* with, const char* prefix,
                                       const char* suffix) const {
  DigitLabel label;
  label.prefix = render(with, prefix, kWhite);
  if (*suffix != '\0') label.suffix = render(with, suffix, kWhite);
  for (int digit = 0; digit < 10; ++digit) {
    const char glyph = static_cast<char>('0' + digit);
    const char text[] = {glyph, '\0'};
    label.digits[digit] = render(with, text, kWhite);
    label.advances[digit] = advance_of(with, glyph);
  }
  return label;
}

void Hud::show(Label& label, int number) const {
  if (label.text && number == label.shown) return;
  // Built in place: a frame whose numbers did not change allocates nothing.
  std::array<char, 64> words{};
  const std::size_t prefix_length = std::strlen(label.prefix);
  std::memcpy(words.data(), label.prefix, prefix_length);
  std::to_chars(words.data() + prefix_length, words.data() + words.size() - 1, number);
  label.text = render(label.font, words.data(), kWhite);
  label.rect.w = label.text->w;
  label.rect.h = label.text->h;
  label.shown = number;
}

void Hud::blit(const Canvas& canvas, const SurfacePtr& text, const Rect& at) {
  canvas.blit(text.get(), at.x, at.y);
}

// The same pixels the font gives for the whole words, each digit at its pen position.
bool Hud::lay_out(DigitLabel& label, int number) {
  if (number == label.shown && label.rect.w != 0) return false;
  const char* end =
      std::to_chars(label.shown_digits.data(),
                    label.shown_digits.data() + label.shown_digits.size(), std::max(number, 0))
          .ptr;
  label.digit_count = static_cast<int>(end - label.shown_digits.data());
  label.shown = number;
  // The prefix ends in a space, which has no ink: its width is where the first digit starts.
  Rect rect{0, 0, label.prefix->w, label.prefix->h};
  int pen = label.prefix->w;
  for (const char* digit = label.shown_digits.data(); digit != end; ++digit) {
    const int index = *digit - '0';
    rect.w = std::max(rect.w, pen + label.digits[index]->w);
    pen += label.advances[index];
  }
  // The suffix starts with a space too: it goes on at the pen.
  if (label.suffix) rect.w = std::max(rect.w, pen + label.suffix->w);
  label.rect = rect;
  return true;
}

void Hud::draw(const Canvas& canvas, const DigitLabel& label) {
  blit(canvas, label.prefix, label.rect);
  Rect at = label.rect;
  at.x += label.prefix->w;
  for (int digit = 0; digit < label.digit_count; ++digit) {
    const int index = label.shown_digits[digit] - '0';
    blit(canvas, label.digits[index], at);
    at.x += label.advances[index];
  }
  if (label.suffix) blit(canvas, label.suffix, at);
}

void Hud::prepare(const GameState& state) {
  show(level_, state.level);
  show(score_, state.score);
  // High score and frame rate are centred afresh, so they stay centred as they grow.
  show(highScore_, state.highscore);
  highScore_.rect.set_center(1050, 50);
}

void Hud::update(const GameState& state, int fps) {
  prepare(state);
  if (lay_out(fps_, fps)) fps_.rect.set_center(kFpsCentreX, kFpsCentreY);
}

void Hud::show_round_trip(std::optional<int> ms) {
  round_trip_on_ = ms.has_value();
  if (!ms || !lay_out(round_trip_, *ms)) return;
  round_trip_.rect.x = soundOffTextRect.right() + kRoundTripGap;
  round_trip_.rect.y = kFpsCentreY - round_trip_.rect.h / 2;
}

void Hud::show_notice(std::string_view first_line, std::string_view second_line) {
  if (first_line.empty()) second_line = {};
  if (first_line == notice_lines_[0] && second_line == notice_lines_[1]) return;
  notice_lines_[0] = first_line;
  notice_lines_[1] = second_line;
  ++notice_texts_;
  // Each line centred across the field, the second a line below the first, the two together
  // centred on the field's middle as the pause banner is.
  int top = 0, left = kFieldCentreX, right = kFieldCentreX;
  Rect block;
  for (int line = 0; line < 2; ++line) {
    notice_text_[line].reset();
    notice_line_rect_[line] = {};
    if (notice_lines_[line].empty()) continue;
    notice_text_[line] = render(font.get(), notice_lines_[line].c_str(), kWhite);
    Rect& at = notice_line_rect_[line];
    at = rect_of(notice_text_[line].get());
    at.x = kFieldCentreX - at.w / 2;
    at.y = top;
    left = std::min(left, at.left());
    right = std::max(right, at.right());
    block.h = at.bottom();
    top += TTF_FontLineSkip(font.get());
  }
  const int shift = kFieldCentreY - block.h / 2;
  block = {left, shift, right - left, block.h};
  for (Rect& at : notice_line_rect_) at.y += shift;
  notice_block_ = block;
}

Rect Hud::notice_rect(const GameState& state) const {
  const Rect* banner = state.lost ? &lostTextRect : state.paused ? &pausedTextRect : nullptr;
  Rect at = notice_block_;
  if (banner) at.y = banner->top() - kNoticeGap - at.h;
  return at;
}

void Hud::place(Scene& scene, const GameState& state) const {
  scene[kLevelLabelElement] = {to_sdl(level_.rect), level_.shown};
  scene[kScoreLabelElement] = {to_sdl(score_.rect), score_.shown};
  scene[kHighScoreLabelElement] = {to_sdl(highScore_.rect), highScore_.shown};
  scene[kFpsLabelElement] = {to_sdl(fps_.rect), fps_.shown};
  scene[kLostBannerElement] = {state.lost ? to_sdl(lostTextRect) : SDL_Rect{}, 0};
  scene[kPauseBannerElement] = {state.paused ? to_sdl(pausedTextRect) : SDL_Rect{}, 0};
  scene[kSoundOffElement] = {sound_off_ ? to_sdl(soundOffTextRect) : SDL_Rect{}, 0};
  scene[kRoundTripElement] =
      round_trip_on_ ? Placed{to_sdl(round_trip_.rect), round_trip_.shown} : Placed{};
  scene[kNoticeElement] =
      notice_text_[0] ? Placed{to_sdl(notice_rect(state)), notice_texts_} : Placed{};
}

void Hud::draw_separator(const Canvas& canvas) const {
  SDL_Rect line{0, kSeparatorRow, kWindowWidth, kSeparatorThickness};
  if (canvas.touches(line)) SDL_FillRect(canvas.surface, &line, map_colour(canvas.surface, kWhite));
}

void Hud::draw_labels(const Canvas& canvas) const {
  // Level and score keep the corner they had at start-up: the score grows to the right.
  blit(canvas, level_.text, level_.rect);
  blit(canvas, score_.text, score_.rect);
  blit(canvas, highScore_.text, highScore_.rect);
  draw(canvas, fps_);
  if (sound_off_) blit(canvas, soundOffText, soundOffTextRect);
  if (round_trip_on_) draw(canvas, round_trip_);
}

void Hud::draw_lost_banner(const Canvas& canvas) const {
  blit(canvas, lostText, lostTextRect);
}

void Hud::draw_pause_banner(const Canvas& canvas) const {
  blit(canvas, pausedText, pausedTextRect);
}

void Hud::draw_notice(const Canvas& canvas, const GameState& state) const {
  if (!notice_text_[0]) return;
  const int shift = notice_rect(state).y - notice_block_.y;
  for (int line = 0; line < 2; ++line) {
    if (!notice_text_[line]) continue;
    Rect at = notice_line_rect_[line];
    at.y += shift;
    blit(canvas, notice_text_[line], at);
  }
}

}  // namespace zerrit

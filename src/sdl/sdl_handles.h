// One owner for each kind of SDL resource, so nothing is freed twice or leaked.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace zerrit {

struct SdlDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
  void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};

using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
using FontPtr = std::unique_ptr<TTF_Font, SdlDeleter>;

// A platform failure: the message says what was being done and what SDL answered.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void fail(const std::string& what, const char* platform_message) {
  throw PlatformError(what + ": " + platform_message);
}

// The format the window surface has on X11 and on SDL's dummy and offscreen drivers.
inline constexpr Uint32 kDefaultPixelFormat = SDL_PIXELFORMAT_RGB888;

inline SurfacePtr make_surface(int width, int height, Uint32 pixel_format) {
  SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, width, height, 0, pixel_format)};
  if (!surface) fail("creating a picture", SDL_GetError());
  return surface;
}

}  // namespace zerrit

// A renderer's streaming texture, which the renderer scales: where the window has no pixels
// of its own that SDL can draw into (a 30-bit X screen).
#include <memory>
#include <utility>

#include "backend.h"
#include "canvas.h"
#include "scaler.h"
#include "sdl_handles.h"

namespace zerrit {
namespace {

class RendererTexture final : public Backend {
 public:
  explicit RendererTexture(RendererPtr renderer) : renderer_(std::move(renderer)) {
    texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, kWindowWidth, kWindowHeight));
    if (!texture_) fail("creating the window's picture", SDL_GetError());
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
  }

  void resize() override {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer_.get(), &width, &height) != 0) {
      fail("showing the frame", SDL_GetError());
    }
    scale_ = scale_for(width, height);
  }

  Uint32 pixel_format() const override { return SDL_PIXELFORMAT_RGB888; }

  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override {
    const auto* pixels = static_cast<const Uint8*>(picture.pixels);
    for (const SDL_Rect& region : everything ? std::span(&kWholePicture, 1) : changed) {
      const Uint8* corner = pixels + region.y * picture.pitch + region.x * 4;
      if (SDL_UpdateTexture(texture_.get(), &region, corner, picture.pitch) != 0) {
        fail("showing the frame", SDL_GetError());
      }
    }
    // What the renderer showed before is not kept: every present draws the whole window.
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, SDL_ALPHA_OPAQUE);
    if (SDL_RenderClear(renderer_.get()) != 0 ||
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &scale_.destination) != 0) {
      fail("showing the frame", SDL_GetError());
    }
    return true;
  }

  bool show() override {
    SDL_RenderPresent(renderer_.get());
    return true;
  }

 private:
  RendererPtr renderer_;
  TexturePtr texture_;  // destroyed before the renderer it belongs to
  Scale scale_{};
};

}  // namespace

std::unique_ptr<Backend> open_renderer_texture(SDL_Window* window, WindowSystem&, UpdateWindow) {
  // SDL's software renderer would need the very window surface that is missing.
  RendererPtr renderer{SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)};
  if (!renderer) return nullptr;
  return std::make_unique<RendererTexture>(std::move(renderer));
}

}  // namespace zerrit

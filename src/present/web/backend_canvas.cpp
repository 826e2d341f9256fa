// Copies only the regions that changed into the page's canvas; the browser scales the canvas
// once, in CSS, to the window (a second copy through SDL's window surface would put the whole
// picture every frame).
#include "backend_canvas.h"

#include <vector>

#include "canvas.h"
#include "sdl_handles.h"

extern "C" {
// The page's own (packaging/web/library.js): puts regions of a 1280 × 720 RGBA picture on the
// canvas when the display frame ends, each pixel once however many frames drew it.
void zerrit_put_regions(const void* pixels, const SDL_Rect* regions, int count);
// Asks the browser to show the page fullscreen, or no longer; whether it does now.
void zerrit_set_fullscreen(int on);
int zerrit_fullscreen();
}

namespace zerrit {
namespace {

class PageCanvas final : public Backend {
 public:
  PageCanvas() { to_show_.reserve(64); }

  void resize() override {}
  // The canvas's own byte order: red, green, blue, alpha.
  Uint32 pixel_format() const override { return SDL_PIXELFORMAT_RGBA32; }

  bool draw(const SDL_Surface& picture, std::span<const SDL_Rect> changed,
            bool everything) override {
    if (picture.pitch != kWindowWidth * 4) fail("showing the frame", "the picture has gaps");
    pixels_ = picture.pixels;
    if (everything) {
      to_show_.assign(1, kWholePicture);
    } else {
      to_show_.assign(changed.begin(), changed.end());
    }
    return true;
  }

  // The whole page, whose canvas then fills the screen letterboxed as it fills the window.
  bool set_fullscreen(bool on) override {
    zerrit_set_fullscreen(on);
    return true;
  }
  bool fullscreen() const override { return zerrit_fullscreen() != 0; }

  bool show() override {
    zerrit_put_regions(pixels_, to_show_.data(), static_cast<int>(to_show_.size()));
    return true;
  }

 private:
  const void* pixels_ = nullptr;
  std::vector<SDL_Rect> to_show_;
};

}  // namespace

std::unique_ptr<Backend> open_canvas(SDL_Window*, WindowSystem&, UpdateWindow) {
  return std::make_unique<PageCanvas>();
}

}  // namespace zerrit

#include "presenter.h"

#include <string>

#include "canvas.h"
#include "window_system.h"

namespace zerrit {

Presenter::Presenter(SDL_Window* window, UpdateWindow update_window, OpenRoad only)
    : window_(window) {
  if (!update_window) update_window = update_window_surface;
  std::string first_refusal;
  for (const OpenRoad open : only ? std::span<const OpenRoad>(&only, 1) : roads()) {
    SDL_ClearError();
    if ((road_ = open(window, update_window))) break;
    if (first_refusal.empty()) first_refusal = SDL_GetError();
  }
  if (!road_) {
    const std::string why = "no way to draw on a screen of " +
                            std::to_string(colour_depth(window_)) + "-bit colour" +
                            (first_refusal.empty() ? "" : " (" + first_refusal + ")");
    fail("showing the window", why.c_str());
  }
  take_size();
}

void Presenter::take_size() {
  // The frame just drawn into the window's own pixels would go with them: keep it.
  if (SDL_Surface* direct = road_->direct_picture()) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, direct->format->format);
    SDL_BlitSurface(direct, nullptr, own_picture_.get(), nullptr);
  }
  road_->resize();
  size_stale_ = false;
  contents_unknown_ = true;
  if (SDL_Surface* direct = road_->direct_picture()) {
    if (own_picture_) SDL_BlitSurface(own_picture_.get(), nullptr, direct, nullptr);
    own_picture_.reset();
    picture_ = direct;
    return;
  }
  if (!own_picture_) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, road_->pixel_format());
  }
  picture_ = own_picture_.get();
}

void Presenter::handle(const SDL_Event& event) {
  if (road_->resized_by(event)) size_stale_ = true;
  if (event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) size_stale_ = true;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      road_->frame_may_have_changed();
      break;
    default:
      break;
  }
  // Whatever covered the window may have taken its pixels with it.
  if (event.window.event == SDL_WINDOWEVENT_EXPOSED && !road_->keeps_picture_through_expose()) {
    contents_unknown_ = true;
  }
  if (event.window.event == SDL_WINDOWEVENT_SHOWN ||
      event.window.event == SDL_WINDOWEVENT_RESTORED) {
    contents_unknown_ = true;
  }
}

void Presenter::toggle_fullscreen() {
  if (road_->set_fullscreen(!road_->fullscreen())) return;
  const bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  size_stale_ = true;
}

void Presenter::leave_fullscreen() {
  if (road_->fullscreen()) {
    road_->set_fullscreen(false);
    return;
  }
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
  SDL_SetWindowFullscreen(window_, 0);
  size_stale_ = true;
}

void Presenter::note_present() {
  presented_at_ = std::chrono::steady_clock::now();
  if (on_present) on_present();
}

void Presenter::present(std::span<const SDL_Rect> changed) {
  if (size_stale_) take_size();
  // A frame that changed nothing shows nothing, unless the window still waits for one before.
  if (changed.empty() && !contents_unknown_ && !owed_) return;
  owed_ = !road_->draw(*picture_, changed, contents_unknown_);
  if (owed_) return;
  note_present();
  if (!road_->show()) {
    // A size change SDL saw after the events were read: the frame again, at the new size.
    take_size();
    road_->draw(*picture_, changed, true);
    note_present();
    if (!road_->show()) fail("showing the frame", SDL_GetError());
  }
  contents_unknown_ = false;
}

}  // namespace zerrit

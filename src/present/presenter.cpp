#include "presenter.h"

#include <string>

#include "canvas.h"

namespace zerrit {

Presenter::Presenter(SDL_Window* window, UpdateWindow update_window, OpenBackend only)
    : window_(window) {
  for (const OpenWindowSystem open : window_systems()) {
    if ((window_system_ = open(window))) break;
  }
  if (!update_window) update_window = update_window_surface;
  std::string first_refusal;
  for (const OpenBackend open : only ? std::span<const OpenBackend>(&only, 1) : backends()) {
    SDL_ClearError();
    if ((backend_ = open(window, *window_system_, update_window))) break;
    if (first_refusal.empty()) first_refusal = SDL_GetError();
  }
  if (!backend_) {
    const std::string why = "no way to draw on a screen of " +
                            std::to_string(window_system_->colour_depth()) + "-bit colour" +
                            (first_refusal.empty() ? "" : " (" + first_refusal + ")");
    fail("showing the window", why.c_str());
  }
  take_size();
}

void Presenter::take_size() {
  // The frame just drawn into the window's own pixels would go with them: keep it.
  if (SDL_Surface* direct = backend_->direct_picture()) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, direct->format->format);
    SDL_BlitSurface(direct, nullptr, own_picture_.get(), nullptr);
  }
  backend_->resize();
  size_stale_ = false;
  contents_unknown_ = true;
  if (SDL_Surface* direct = backend_->direct_picture()) {
    if (own_picture_) SDL_BlitSurface(own_picture_.get(), nullptr, direct, nullptr);
    own_picture_.reset();
    picture_ = direct;
    return;
  }
  if (!own_picture_) {
    own_picture_ = make_surface(kWindowWidth, kWindowHeight, backend_->pixel_format());
  }
  picture_ = own_picture_.get();
}

void Presenter::handle(const SDL_Event& event) {
  if (window_system_->handle(event)) size_stale_ = true;
  if (event.type != SDL_WINDOWEVENT) return;
  if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) size_stale_ = true;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
      backend_->frame_may_have_changed();
      break;
    default:
      break;
  }
  // Whatever covered the window may have taken its pixels with it.
  if (event.window.event == SDL_WINDOWEVENT_EXPOSED && !backend_->keeps_picture_through_expose()) {
    contents_unknown_ = true;
  }
  if (event.window.event == SDL_WINDOWEVENT_SHOWN ||
      event.window.event == SDL_WINDOWEVENT_RESTORED) {
    contents_unknown_ = true;
  }
}

void Presenter::toggle_fullscreen() {
  if (backend_->set_fullscreen(!backend_->fullscreen())) return;
  const bool fullscreen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  size_stale_ = true;
}

void Presenter::leave_fullscreen() {
  if (backend_->fullscreen()) {
    backend_->set_fullscreen(false);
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
  owed_ = !backend_->draw(*picture_, changed, contents_unknown_);
  if (owed_) return;
  note_present();
  if (!backend_->show()) {
    // A size change SDL saw after the events were read: the frame again, at the new size.
    take_size();
    backend_->draw(*picture_, changed, true);
    note_present();
    if (!backend_->show()) fail("showing the frame", SDL_GetError());
  }
  contents_unknown_ = false;
}

}  // namespace zerrit

// Whether libdecor, which draws a Wayland window's title bar where the compositor draws none,
// has a plugin to draw it with: asked before the video starts, and by the Wayland backend.
#pragma once

namespace zerrit {

bool libdecor_has_plugin();

}  // namespace zerrit

// The window's icon, drawn by the program: the field in miniature, as the installed icon.
#pragma once

#include "sdl_handles.h"

namespace zerrit {

SurfacePtr draw_icon();

}  // namespace zerrit

// The keyboard and the window, as the frame's play inputs.
#pragma once

#include <SDL.h>

#include <optional>

#include "frame_commands.h"

namespace zerrit {

// A key press, not a repeat, of the key at this place, or of the key typing this letter where
// a layout puts it elsewhere (P and M go by both).
bool fresh_press_of(const SDL_Event& event, SDL_Scancode place, SDL_Keycode letter);

// Stage 10 of a frame, for one event: what it asks of the play, if anything. The close
// request; P (by its place or its letter); the window going out of sight, or losing or
// getting back the keyboard; paddle keys and Space. Paddle keys are matched by their place
// on the keyboard (where W and S sit on a US layout), not by the letter they type: they were
// chosen for being one above the other. A key held down repeats nothing.
std::optional<PlayInput> play_input_of(const SDL_Event& event);

}  // namespace zerrit

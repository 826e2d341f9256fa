// What the game tells the player in words of its own, worded once for every system.
#pragma once

#include <string>
#include <string_view>

namespace zerrit {

// Where the game looks for a file under this name (UTF-8), as the player finds it: "in
// /home/zoe/games (the folder the game was started in)" for a name alone.
std::string where_looked_for(const char* path);

// The font file was not where the game looked: `where` names each place it looked ("in
// /home/zoe (the folder the game was started in)"); what serves instead is said here.
std::string no_font_file(std::string_view file, std::string_view where);

// A line as a message box shows it: a sentence of its own, without the program's name before
// it, which a window's title already gives.
std::string as_message_box_text(std::string_view line);

}  // namespace zerrit

#include "messages.h"

#include <filesystem>
#include <system_error>

namespace zerrit {
namespace {

// Paths as UTF-8 on every system (a Windows path's narrow form would be its code page's).
std::string utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace

std::string where_looked_for(const char* path) {
  const std::filesystem::path named(std::u8string_view(reinterpret_cast<const char8_t*>(path)));
  std::error_code unknown;  // a working folder that has gone
  const std::filesystem::path folder = std::filesystem::absolute(named, unknown).parent_path();
  if (named.has_parent_path()) return "in " + utf8(unknown ? named.parent_path() : folder);
  if (unknown) return "in the folder the game was started in";
  return "in " + utf8(folder) + " (the folder the game was started in)";
}

std::string no_font_file(std::string_view file, std::string_view where) {
  std::string line = "no font file ";
  line.append(file).append(" ").append(where);
  line += ": any OpenType or TrueType font file put there under that name serves";
  return line;
}

std::string as_message_box_text(std::string_view line) {
  constexpr std::string_view kProgramPrefix = "zerrit: ";
  if (line.starts_with(kProgramPrefix)) line.remove_prefix(kProgramPrefix.size());
  std::string text(line);
  if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') {
    text.front() = static_cast<char>(text.front() - 'a' + 'A');
  }
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

}  // namespace zerrit

#include "libdecor_plugin.h"

#include <dirent.h>

#include <cstdlib>
#include <string_view>

namespace zerrit {

bool libdecor_has_plugin() {
  const char* folder = std::getenv("LIBDECOR_PLUGIN_DIR");
  DIR* plugins = opendir(folder && *folder ? folder : ZERRIT_LIBDECOR_PLUGINS);
  if (!plugins) return false;
  bool found = false;
  while (const dirent* entry = readdir(plugins)) {
    const std::string_view name = entry->d_name;
    if (name.size() > 3 && name.substr(name.size() - 3) == ".so") found = true;
  }
  closedir(plugins);
  return found;
}

}  // namespace zerrit

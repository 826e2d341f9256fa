#include "online_play.h"
#include "sdl_handles.h"

namespace zerrit {

std::unique_ptr<OnlinePlay> open_online_play(const PlayRequest&, std::uint32_t,
                                             OnlinePlay::Clock::time_point) {
  throw PlatformError("online play is for the desktop builds: this one has no network");
}

}  // namespace zerrit

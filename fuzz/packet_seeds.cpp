// The packet fuzzer's seeds, made by the encoder: one of each kind and the edges of a Commands.
// `packet_seeds FOLDER` writes them there; `packet_seeds --check FOLDER` fails where the
// committed ones are not what this protocol makes, so that the fuzzer never starts from another
// protocol's bytes.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "protocol.h"

namespace {

using zerrit::Commands;
using zerrit::FrameCommands;
using zerrit::PlayInput;

Commands commands(std::uint32_t sender_frame, std::uint32_t first,
                  std::optional<std::uint32_t> ack_through,
                  const std::vector<FrameCommands>& frames) {
  Commands made;
  made.sender_frame = sender_frame;
  made.first = first;
  made.ack_through = ack_through;
  for (const FrameCommands& frame : frames) made.add(frame);
  return made;
}

FrameCommands frame_of(std::initializer_list<PlayInput> inputs) {
  FrameCommands frame;
  for (const PlayInput& input : inputs) frame.add(input);
  return frame;
}

std::vector<std::pair<const char*, zerrit::Message>> seeds() {
  using Ask = PlayInput::Ask;
  const zerrit::GameVersion version("1.0.0");
  std::vector<FrameCommands> play(10);
  play[2] = frame_of({{.ask = Ask::press, .side = zerrit::Side::red, .by = zerrit::kKeyUp}});
  play[7] = frame_of({{.ask = Ask::release, .side = zerrit::Side::red, .by = zerrit::kKeyUp},
                      {.ask = Ask::new_game},
                      {.ask = Ask::pause_key}});
  FrameCommands many;
  for (int i = 0; i < 64; ++i) {
    many.add({.ask = static_cast<Ask>(i % 4),
              .side = static_cast<zerrit::Side>(i / 4 % 2),
              .direction = static_cast<zerrit::Direction>(i / 8 % 2),
              .by = 1000 + i});
  }
  const std::uint32_t last = std::numeric_limits<std::uint32_t>::max();
  return {
      {"hello", zerrit::Hello{.game_version = version}},
      {"welcome", zerrit::Welcome{.seed = 0x2545f491}},
      {"refusal", zerrit::Refusal{.reason = zerrit::Refusal::Reason::versions_differ,
                                  .game_version = version}},
      {"commands_first", commands(0, 2, std::nullopt, {})},
      {"commands_play", commands(72'000, 71'994, 71'990, play)},
      {"commands_many", commands(last, last - 2, last, {{}, many, many})},
      {"checksum", zerrit::Checksum{.frame = 240, .checksum = 0x9e3779b97f4a7c15ULL}},
      {"leaving", zerrit::Leaving{.last_frame = 72'003}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
  if (argc != 2 && !check) {
    std::fprintf(stderr, "usage: packet_seeds [--check] FOLDER\n");
    return 2;
  }
  const std::string folder = argv[argc - 1];
  int status = 0;
  for (const auto& [name, message] : seeds()) {
    zerrit::PacketBytes packet;
    if (!zerrit::encode(message, packet)) {
      std::fprintf(stderr, "%s: not encoded\n", name);
      return 1;
    }
    const std::string path = folder + "/" + name;
    if (check) {
      std::ifstream in(path, std::ios::binary);
      const std::vector<char> there{std::istreambuf_iterator<char>(in), {}};
      if (there.size() != packet.size ||
          std::memcmp(there.data(), packet.data(), packet.size) != 0) {
        std::fprintf(stderr, "%s is not what this protocol makes: run packet_seeds %s\n",
                     path.c_str(), folder.c_str());
        status = 1;
      }
    } else {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(packet.data()),
                 static_cast<std::streamsize>(packet.size));
    }
  }
  return status;
}

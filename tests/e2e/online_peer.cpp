// A player of online play for the tests, speaking the game's own packets over ENet as a real
// game would, or as no game should: another version, garbage, a third player, a flood.
//
//   online_peer hello ADDRESS:PORT GAME_VERSION RULES PROTOCOL
//       joins saying a Hello of these versions and prints the answer in one line: "welcome
//       SEED", "refusal REASON VERSION RULES PROTOCOL" (REASON two_players or
//       versions_differ), "let go" where the host let go without a word, or "no answer"
//       after 10 s.
//   online_peer host GAME_VERSION
//       hosts on a port the system picks, prints "port P", and to the first Hello prints
//       "hello VERSION RULES PROTOCOL" and refuses it as a game of GAME_VERSION would.
//   online_peer play ADDRESS:PORT [GARBAGE...]
//       joins as the other player and plays along asking nothing, 120 frames a second by its
//       own clock, never further than the prediction window ahead of the host, until its
//       standard input ends; prints "playing SEED" once welcomed. Each frame it also sends one
//       packet of each kind of GARBAGE named (see kGarbage), each of which a game must drop;
//       those that could be taken for commands carry a press of a paddle, so that a press
//       in the host's replay tells that one was taken. At the end: "frames F held H", the
//       frames it stepped and those it waited for the host.
//   online_peer differ ADDRESS:PORT
//       plays as `play` does, having said first a checksum of frame 120 that no game has;
//       prints "checksum F" for each checksum the host sends, and "let go" once it lets go.
//   online_peer flood ADDRESS:PORT
//       from addresses of its own, until its standard input ends: random datagrams, thousands
//       a second, and ENet connections that say garbage and commands with presses for the red
//       paddle all through the first twenty seconds; prints "sent N datagrams, C
//       connections, R refused" at the end.
// The random bytes are seeded: each run sends the same.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "connection.h"
#include "enet_handles.h"
#include "protocol.h"

namespace {

using namespace zerrit;
using Clock = std::chrono::steady_clock;

enum Channel : enet_uint8 { kControl = 0, kCommands = 1, kChannels = 2 };
constexpr std::uint16_t kGamesPort = 47120;  // where no port is given
constexpr long long kDelay = 2;              // the peer's input delay
constexpr auto kFrame = std::chrono::nanoseconds(1'000'000'000 / 120);

std::mt19937 random_bytes(20270103);

bool input_ended() {
  pollfd in{.fd = 0, .events = POLLIN, .revents = 0};
  if (poll(&in, 1, 0) <= 0) return false;
  char buffer[256];
  return read(0, buffer, sizeof buffer) <= 0;
}

void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::vector<std::uint8_t> bytes_of(const Message& message) {
  PacketBytes packet;
  if (!encode(message, packet)) {
    std::fprintf(stderr, "online_peer: a message the encoder will not make\n");
    std::exit(2);
  }
  return {packet.data(), packet.data() + packet.size};
}

void send_bytes(ENetPeer& peer, enet_uint8 channel, const std::vector<std::uint8_t>& bytes,
                bool reliable) {
  zerrit::send(peer, channel,
               make_packet({bytes.data(), bytes.size()}, reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
}

// A Hello or a Refusal of any protocol: its layout is the same in every one.
std::vector<std::uint8_t> versions_packet(std::uint8_t kind, std::optional<std::uint8_t> reason,
                                          const std::string& game_version, int rules,
                                          int protocol) {
  std::vector<std::uint8_t> bytes{kPacketMagic, static_cast<std::uint8_t>(protocol), kind};
  if (reason) bytes.push_back(*reason);
  bytes.push_back(static_cast<std::uint8_t>(rules));
  bytes.push_back(static_cast<std::uint8_t>(game_version.size()));
  bytes.insert(bytes.end(), game_version.begin(), game_version.end());
  return bytes;
}

std::string told(const Message& message) {
  if (const auto* welcome = std::get_if<Welcome>(&message)) {
    return "welcome " + std::to_string(welcome->seed);
  }
  if (const auto* refusal = std::get_if<Refusal>(&message)) {
    return std::string("refusal ") +
           (refusal->reason == Refusal::Reason::two_players ? "two_players" : "versions_differ") +
           " " + std::string(refusal->game_version.text()) + " " +
           std::to_string(refusal->rules_version) + " " + std::to_string(refusal->protocol_version);
  }
  if (const auto* hello = std::get_if<Hello>(&message)) {
    return "hello " + std::string(hello->game_version.text()) + " " +
           std::to_string(hello->rules_version) + " " + std::to_string(hello->protocol_version);
  }
  return "another message";
}

struct Joined {
  HostPtr host;
  ENetPeer* peer;
};

// Connected to the game at `where`, or nothing within the time.
std::optional<Joined> join(const EnetLibrary& library, const char* where,
                           std::chrono::milliseconds within) {
  const JoinAddress address = parse_join_address(where, kGamesPort);
  ENetAddress to{};
  if (enet_address_set_host(&to, address.host.c_str()) != 0) return std::nullopt;
  to.port = address.port;
  HostPtr host = make_host(library, nullptr, 1, kChannels);
  ENetPeer* peer = enet_host_connect(host.get(), &to, kChannels, 0);
  const auto until = Clock::now() + within;
  ENetEvent event;
  while (Clock::now() < until) {
    if (enet_host_service(host.get(), &event, 10) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
      return Joined{std::move(host), peer};
    }
  }
  return std::nullopt;
}

// The answer to what was said, once one comes: its line.
std::string answer(ENetHost& host, std::chrono::milliseconds within) {
  const auto until = Clock::now() + within;
  ENetEvent event;
  while (Clock::now() < until) {
    if (enet_host_service(&host, &event, 10) <= 0) continue;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) return "let go";
    if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
    const PacketPtr packet{event.packet};
    // The host's commands may come before its Welcome, on their own channel.
    const auto message = decode(packet->data, packet->dataLength);
    if (message && !std::holds_alternative<Commands>(*message)) return told(*message);
  }
  return "no answer";
}

int hello(const char* where, const std::string& game_version, int rules, int protocol) {
  const EnetLibrary library;
  std::optional<Joined> joined = join(library, where, std::chrono::seconds(10));
  if (!joined) {
    say("no answer");
    return 0;
  }
  send_bytes(*joined->peer, kControl,
             versions_packet(1, std::nullopt, game_version, rules, protocol), true);
  say(answer(*joined->host, std::chrono::seconds(10)));
  enet_peer_disconnect_now(joined->peer, 0);
  return 0;
}

int host(const std::string& game_version) {
  const EnetLibrary library;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = 0;
  HostPtr host = make_host(library, &address, 1, kChannels);
  say("port " + std::to_string(host->address.port));
  ENetEvent event;
  ENetPeer* joiner = nullptr;
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < until) {
    if (enet_host_service(host.get(), &event, 10) <= 0) continue;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == joiner) return 0;
    if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
    const PacketPtr packet{event.packet};
    const auto message = decode(packet->data, packet->dataLength);
    if (!message || !std::holds_alternative<Hello>(*message) || joiner) continue;
    joiner = event.peer;
    say(told(*message));
    Refusal refusal;
    refusal.reason = Refusal::Reason::versions_differ;
    refusal.game_version = GameVersion(game_version);
    send_bytes(*joiner, kControl, bytes_of(refusal), true);
    enet_peer_disconnect_later(joiner, 0);
  }
  return 0;
}

// A Commands for frames from `first` on, the first of them a press of `side`'s paddle.
Commands pressing(Side side, long long sender_frame, long long first, long long frames) {
  Commands commands;
  commands.sender_frame = static_cast<std::uint32_t>(sender_frame);
  commands.first = static_cast<std::uint32_t>(first);
  FrameCommands press;
  press.add({.ask = PlayInput::Ask::press, .side = side, .direction = Direction::up, .by = 7});
  commands.add(press);
  for (long long i = 1; i < frames; ++i) commands.add({});
  return commands;
}

std::vector<std::uint8_t> random_packet(std::size_t most) {
  std::vector<std::uint8_t> bytes(random_bytes() % (most + 1));
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random_bytes());
  return bytes;
}

// Where the peer stands in the game: its next frame, and what each side holds of the other.
struct Standing {
  long long frame = 0;
  long long given_through = -1;   // own commands made, every frame asking nothing
  long long heard_through = -1;   // of them, what the host acknowledged
  long long theirs_through = -1;  // the host's commands held, in a row
  long long host_frame = 0;
};

using GarbageMaker = std::vector<std::uint8_t> (*)(const Standing&);
struct Garbage {
  const char* name;
  GarbageMaker make;
};

// Each a packet the host must drop. Those that might be taken for commands hold a press, for
// the next frames the peer has not given yet, of the red paddle (the peer's) unless said.
const Garbage kGarbage[] = {
    {"random", [](const Standing&) { return random_packet(300); }},
    {"truncated",
     [](const Standing& s) {
       std::vector<std::uint8_t> bytes =
           bytes_of(pressing(Side::red, s.frame, s.given_through + 1, 3));
       bytes.resize(3 + random_bytes() % (bytes.size() - 3));
       return bytes;
     }},
    {"trailing",
     [](const Standing& s) {
       std::vector<std::uint8_t> bytes =
           bytes_of(pressing(Side::red, s.frame, s.given_through + 1, 3));
       bytes.push_back(0);
       return bytes;
     }},
    {"far_ahead",
     [](const Standing& s) {
       return bytes_of(pressing(Side::red, s.frame, s.host_frame + 1000, 3));
     }},
    {"sender_far_ahead",
     [](const Standing& s) {
       return bytes_of(pressing(Side::red, s.host_frame + 100000, s.given_through + 1, 3));
     }},
    {"acknowledges_unsent",
     [](const Standing& s) {
       Commands commands = pressing(Side::red, s.frame, s.given_through + 1, 3);
       commands.ack_through = static_cast<std::uint32_t>(s.host_frame + 1000);
       return bytes_of(commands);
     }},
    {"acknowledges_old",
     [](const Standing& s) {
       // As a packet held up on the way would: what it acknowledges was acknowledged since.
       Commands commands;
       commands.sender_frame = static_cast<std::uint32_t>(s.frame);
       commands.first = static_cast<std::uint32_t>(s.heard_through + 1);
       commands.ack_through = 0;
       return bytes_of(commands);
     }},
    {"other_side",
     [](const Standing& s) {
       return bytes_of(pressing(Side::blue, s.frame, s.given_through + 1, 3));
     }},
    {"unknown_kind",
     [](const Standing&) {
       std::vector<std::uint8_t> bytes = random_packet(40);
       bytes.insert(bytes.begin(), {kPacketMagic, kProtocolVersion,
                                    static_cast<std::uint8_t>(7 + random_bytes() % 249)});
       return bytes;
     }},
    {"other_protocol",
     [](const Standing& s) {
       std::vector<std::uint8_t> bytes =
           bytes_of(pressing(Side::red, s.frame, s.given_through + 1, 3));
       bytes[1] = kProtocolVersion + 1;
       return bytes;
     }},
};

const Garbage* garbage_named(const char* name) {
  for (const Garbage& garbage : kGarbage) {
    if (std::strcmp(garbage.name, name) == 0) return &garbage;
  }
  return nullptr;
}

void heard_from_host(const Message& message, Standing& standing) {
  const auto* commands = std::get_if<Commands>(&message);
  if (!commands) return;
  standing.host_frame = std::max<long long>(standing.host_frame, commands->sender_frame);
  if (commands->ack_through) {
    standing.heard_through = std::max<long long>(standing.heard_through, *commands->ack_through);
  }
  const long long last = static_cast<long long>(commands->first) + commands->frames() - 1;
  if (commands->first <= standing.theirs_through + 1) {
    standing.theirs_through = std::max(standing.theirs_through, last);
  }
}

// `differing`: it says first that its game after 120 frames differs from any, then tells
// each checksum the host sends ("checksum FRAME"), and ends once the host lets go.
int play(const char* where, const std::vector<const Garbage*>& garbage, bool differing) {
  const EnetLibrary library;
  std::optional<Joined> joined = join(library, where, std::chrono::seconds(10));
  if (!joined) {
    say("no answer");
    return 1;
  }
  ENetPeer& host = *joined->peer;
  Hello hello;
  hello.game_version = GameVersion(ZERRIT_VERSION);
  send_bytes(host, kControl, bytes_of(hello), true);
  const std::string answered = answer(*joined->host, std::chrono::seconds(10));
  if (answered.rfind("welcome ", 0) != 0) {
    say(answered);
    return 1;
  }
  say("playing " + answered.substr(8));
  if (differing) send_bytes(host, kControl, bytes_of(Checksum{120, 0x5a5a5a5a5a5a5a5a}), true);
  Standing standing;
  long long held = 0;
  auto due = Clock::now();
  ENetEvent event;
  while (!input_ended()) {
    while (enet_host_service(joined->host.get(), &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        say("let go");
        return differing ? 0 : 1;
      }
      if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
      const PacketPtr packet{event.packet};
      if (const auto message = decode(packet->data, packet->dataLength)) {
        heard_from_host(*message, standing);
        if (const auto* checksum = std::get_if<Checksum>(&*message); checksum && differing) {
          say("checksum " + std::to_string(checksum->frame));
        }
      }
    }
    std::this_thread::sleep_until(due);
    due += kFrame;
    if (standing.frame - standing.theirs_through > 16) {
      ++held;
    } else {
      ++standing.frame;
      standing.given_through = standing.frame + kDelay;
    }
    Commands commands;
    commands.sender_frame = static_cast<std::uint32_t>(standing.frame);
    commands.first = static_cast<std::uint32_t>(standing.heard_through + 1);
    if (standing.theirs_through >= 0) {
      commands.ack_through = static_cast<std::uint32_t>(standing.theirs_through);
    }
    for (long long f = standing.heard_through + 1; f <= standing.given_through; ++f) {
      if (!commands.add({})) break;
    }
    send_bytes(host, kCommands, bytes_of(commands), false);
    for (const Garbage* kind : garbage) {
      const std::vector<std::uint8_t> bytes = kind->make(standing);
      send_bytes(host, kCommands, bytes, false);
      send_bytes(host, kControl, bytes, true);
    }
  }
  Leaving leaving;
  leaving.last_frame = static_cast<std::uint32_t>(standing.given_through);
  send_bytes(host, kControl, bytes_of(leaving), true);
  enet_peer_disconnect_later(&host, 0);
  const auto until = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < until && enet_host_service(joined->host.get(), &event, 10) >= 0) {
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
  }
  say("frames " + std::to_string(standing.frame) + " held " + std::to_string(held));
  return 0;
}

int flood(const char* where) {
  const EnetLibrary library;
  const JoinAddress address = parse_join_address(where, kGamesPort);
  ENetAddress to{};
  if (enet_address_set_host(&to, address.host.c_str()) != 0) return 2;
  to.port = address.port;
  const ENetSocket datagrams = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  long long sent = 0, connections = 0, refused = 0;
  HostPtr third;
  ENetPeer* joining = nullptr;
  bool connected = false;
  ENetEvent event;
  auto due = Clock::now();
  while (!input_ended()) {
    // Forty datagrams every two milliseconds: twenty thousand a second.
    for (int i = 0; i < 40; ++i) {
      const std::vector<std::uint8_t> bytes = random_packet(600);
      ENetBuffer buffer{.data = const_cast<std::uint8_t*>(bytes.data()),
                        .dataLength = bytes.size()};
      if (enet_socket_send(datagrams, &to, &buffer, 1) >= 0) ++sent;
    }
    if (!third) {
      third = make_host(library, nullptr, 1, kChannels);  // another port each time
      joining = enet_host_connect(third.get(), &to, kChannels, 0);
      ++connections;
    }
    while (third && enet_host_service(third.get(), &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        connected = true;
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        const PacketPtr packet{event.packet};
        const auto message = decode(packet->data, packet->dataLength);
        if (message && std::holds_alternative<Refusal>(*message)) ++refused;
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        third.reset();
        connected = false;
      }
    }
    if (third && connected) {
      // For as long as the host keeps it: garbage, and presses for the red paddle all through
      // the first twenty seconds, one in every 16 frames, of which a host that took commands
      // from a third would take one.
      for (int i = 0; i < 20; ++i) send_bytes(*joining, kCommands, random_packet(100), false);
      for (long long first = 0; first < 2400; first += 16) {
        send_bytes(*joining, kCommands, bytes_of(pressing(Side::red, first, first, 16)), false);
      }
      enet_host_flush(third.get());
    }
    due += std::chrono::milliseconds(2);
    std::this_thread::sleep_until(due);
  }
  enet_socket_destroy(datagrams);
  say("sent " + std::to_string(sent) + " datagrams, " + std::to_string(connections) +
      " connections, " + std::to_string(refused) + " refused");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "hello" && argc == 6) {
      return hello(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    }
    if (mode == "host" && argc == 3) return host(argv[2]);
    if (mode == "flood" && argc == 3) return flood(argv[2]);
    if (mode == "play" && argc >= 3) {
      std::vector<const Garbage*> garbage;
      for (int i = 3; i < argc; ++i) {
        const Garbage* kind = garbage_named(argv[i]);
        if (!kind) {
          std::fprintf(stderr, "online_peer: no garbage called %s\n", argv[i]);
          return 2;
        }
        garbage.push_back(kind);
      }
      return play(argv[2], garbage, false);
    }
    if (mode == "differ" && argc == 3) return play(argv[2], {}, true);
  } catch (const NetError& error) {
    std::fprintf(stderr, "online_peer: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: online_peer hello ADDRESS:PORT VERSION RULES PROTOCOL | host VERSION | "
               "play ADDRESS:PORT [GARBAGE...] | differ ADDRESS:PORT | flood ADDRESS:PORT\n");
  return 2;
}

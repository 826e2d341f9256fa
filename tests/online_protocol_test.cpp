// The packets of online play: every message comes back as it was sent, at the edges of its
// bounds too; a packet that is cut, lengthened, of another kind or protocol, past a bound, or
// carrying what the shared game never hears is refused whole; and a Hello or a Refusal of
// another protocol still tells its versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "protocol.h"

namespace zerrit {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kLast = std::numeric_limits<std::uint32_t>::max();

PlayInput press(Side side, Direction direction, InputSource by) {
  return {.ask = PlayInput::Ask::press, .side = side, .direction = direction, .by = by};
}
PlayInput release(Side side, InputSource by) {
  return {.ask = PlayInput::Ask::release, .side = side, .by = by};
}
PlayInput asking(PlayInput::Ask ask) {
  return {.ask = ask};
}

FrameCommands frame_of(std::initializer_list<PlayInput> inputs) {
  FrameCommands commands;
  for (const PlayInput& input : inputs) commands.add(input);
  return commands;
}
// A frame of `count` inputs, each of another kind, side, direction or source.
FrameCommands full_frame(std::size_t count, InputSource first_by) {
  FrameCommands commands;
  const PlayInput::Ask asks[] = {PlayInput::Ask::press, PlayInput::Ask::release,
                                 PlayInput::Ask::new_game, PlayInput::Ask::pause_key};
  for (std::size_t i = 0; i < count; ++i) {
    commands.add({.ask = asks[i % 4],
                  .side = static_cast<Side>(i / 4 % 2),
                  .direction = static_cast<Direction>(i / 8 % 2),
                  .by = first_by + static_cast<InputSource>(i)});
  }
  return commands;
}

struct Sent {
  std::uint32_t sender_frame;
  std::uint32_t first;
  std::optional<std::uint32_t> ack_through;
  std::vector<FrameCommands> frames;
};
Commands commands_of(const Sent& sent) {
  Commands commands;
  commands.sender_frame = sent.sender_frame;
  commands.first = sent.first;
  commands.ack_through = sent.ack_through;
  for (const FrameCommands& frame : sent.frames) EXPECT_TRUE(commands.add(frame));
  return commands;
}

Bytes encoded(const Message& message) {
  PacketBytes packet;
  EXPECT_TRUE(encode(message, packet));
  return {packet.data(), packet.data() + packet.size};
}
// From a copy of exactly the packet's size, where the sanitizers see a read past its end.
std::optional<Message> decoded(const Bytes& bytes) {
  const auto exact = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return decode(exact.get(), bytes.size());
}

// Ten frames since the other's last acknowledgement, two of them a press: what a packet of
// play mostly is, ten minutes into a game.
Sent typical_play() {
  std::vector<FrameCommands> frames(10);
  frames[2] = frame_of({press(Side::blue, Direction::up, kKeyW)});
  frames[7] = frame_of({press(Side::blue, Direction::down, kKeyS)});
  return {.sender_frame = 72'000, .first = 71'994, .ack_through = 71'990, .frames = frames};
}

// The largest packet there is: every frame and input it may carry, each number at its longest.
Sent largest() {
  std::vector<FrameCommands> frames;
  for (std::size_t i = 0; i < kMostCarriedFrames; ++i)
    frames.push_back(full_frame(2, kMostInputSource - 1));
  return {.sender_frame = kLast, .first = 0, .ack_through = 0, .frames = frames};
}

TEST(OnlineProtocol, EveryMessageComesBackAsItWasSent) {
  const GameVersion version("1.4.0");
  struct Case {
    const char* name;
    Message message;
    std::vector<FrameCommands> frames = {};  // a Commands' frames, as given to it
  };
  std::vector<Case> cases = {
      {"a hello", Hello{.game_version = version}},
      {"a hello of no version and the last rules", Hello{.rules_version = 255}},
      {"a hello of the longest version",
       Hello{.game_version = GameVersion(std::string(kMostVersionLength, '9'))}},
      {"a welcome", Welcome{.seed = 0x12345678}},
      {"a welcome of the last seed", Welcome{.seed = kLast}},
      {"a refusal for a third player", Refusal{.game_version = version}},
      {"a refusal of another version", Refusal{.reason = Refusal::Reason::versions_differ,
                                               .game_version = version,
                                               .rules_version = 7}},
      {"a checksum", Checksum{.frame = 120, .checksum = 0x0123456789abcdefULL}},
      {"a checksum at the last frame",
       Checksum{.frame = kLast, .checksum = std::numeric_limits<std::uint64_t>::max()}},
      {"a leaving before any commands", Leaving{}},
      {"a leaving after frame 0", Leaving{.last_frame = 0}},
      {"a leaving after the last frame", Leaving{.last_frame = kLast}},
  };
  const std::vector<std::pair<const char*, Sent>> sent = {
      {"the first commands: nothing heard, nothing given", {0, 0, std::nullopt, {}}},
      {"typical play", typical_play()},
      {"64 frames asked nothing", {500, 440, 498, std::vector<FrameCommands>(64)}},
      {"a frame of 64 inputs among empty ones",
       {9, 3, 8, {{}, full_frame(FrameCommands::kMostInputs, 0), {}, {}}}},
      {"inputs in the first and the last frame carried",
       {70, 7, 2,
        [] {
          std::vector<FrameCommands> frames(64);
          frames.front() = frame_of({release(Side::red, kKeyUp)});
          frames.back() = frame_of({asking(PlayInput::Ask::new_game)});
          return frames;
        }()}},
      {"a controller's inputs", {3, 4, 2, {frame_of({press(Side::red, Direction::up, 1002)})}}},
      {"the last frames there are", {kLast, kLast - 63, kLast, std::vector<FrameCommands>(64)}},
      {"frames as far below the sender's as they go", {kLast, 0, 0, {{}}}},
      {"frames as far above the sender's as they go", {0, kLast, kLast, {{}}}},
      {"the most inputs", largest()},
  };
  for (const auto& [name, s] : sent) cases.push_back({name, commands_of(s), s.frames});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = encoded(c.message);
    const std::optional<Message> back = decoded(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == c.message);
    if (const auto* commands = std::get_if<Commands>(&*back)) {
      ASSERT_EQ(commands->frames(), c.frames.size());
      for (std::size_t i = 0; i < c.frames.size(); ++i) {
        EXPECT_TRUE(commands->commands_of(i) == c.frames[i]) << "frame " << i;
      }
    }
  }
}

TEST(OnlineProtocol, TheLargestPacketFillsItsRoomAndTravelsInOneDatagram) {
  const Bytes bytes = encoded(commands_of(largest()));
  EXPECT_EQ(bytes.size(), kMostPacketBytes);
  // ENet splits a packet past its MTU (1400 by default) less its header, its fragment
  // command and its checksum: 4 + 24 + 4 bytes.
  EXPECT_LE(bytes.size(), 1400u - 4 - 24 - 4);
}

TEST(OnlineProtocol, ALongVersionTravelsAsItsFirstCharacters) {
  const std::string longer(kMostVersionLength + 8, '7');
  const std::optional<Message> back = decoded(encoded(Hello{.game_version = GameVersion(longer)}));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::get<Hello>(*back).game_version.text(), longer.substr(0, kMostVersionLength));
}

// Each packet is a good one with one thing wrong, so that nothing else refuses it.
TEST(OnlineProtocol, APacketWithAnythingWrongIsRefusedWhole) {
  // Typical play at frame 100: the first frame carried 95 (zigzag of -5: 9), the last of the
  // other's heard 98 (1 + zigzag of -2: 4), ten frames, two of them with an input: the third a
  // press of red's down by the down key (0 * 4 + 1 * 2 + 1, then 4), the eighth a release of
  // blue's by W (1 * 4, then 1).
  const Bytes commands = {0x5a, 1, 4, 100, 9, 4, 10, 2, 2, 1, 3, 4, 7, 1, 4, 1};
  const auto with = [](Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> put) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), put);
    return bytes;
  };
  const Bytes hello = {0x5a, 1, 1, kRulesVersion, 3, '1', '.', '0'};
  const Bytes welcome = {0x5a, 1, 2, 1, 2, 3, 4};
  const Bytes refusal = {0x5a, 1, 3, 1, kRulesVersion, 3, '1', '.', '0'};
  const Bytes checksum = {0x5a, 1, 5, 120, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes leaving = {0x5a, 1, 6, 0x80, 0x80, 0x80, 0x80, 0x10};  // after the last frame
  const auto longest_version = [](std::size_t length) {
    Bytes bytes = {0x5a, 1, 1, kRulesVersion, static_cast<std::uint8_t>(length)};
    bytes.insert(bytes.end(), length, '9');
    return bytes;
  };
  // One frame of 64 inputs, each by a source below 128: 0, 0, none, 1 frame, 1 with inputs, at
  // place 0, of 64 inputs.
  const Bytes frame_of_64 = encoded(commands_of({0, 0, std::nullopt, {full_frame(64, 1)}}));

  struct Case {
    const char* name;
    Bytes good, bad;
  };
  const Case cases[] = {
      {"another magic", welcome, with(welcome, 0, {0x5b})},
      {"a welcome of another protocol", welcome, with(welcome, 1, {2})},
      {"commands of another protocol", commands, with(commands, 1, {0})},
      {"a checksum of another protocol", checksum, with(checksum, 1, {2})},
      {"no kind", welcome, with(welcome, 2, {0})},
      {"an unknown kind", welcome, with(welcome, 2, {7})},
      {"the last kind", welcome, with(welcome, 2, {255})},
      {"a leaving of another protocol", leaving, with(leaving, 1, {2})},
      {"a leaving after a frame past the last", leaving, with(leaving, 3, {0x81})},
      {"a version longer than the packet", hello, with(hello, 4, {4})},
      {"a version with a line's end", hello, with(hello, 7, {'\n'})},
      {"a version with a terminal's escape", hello, with(hello, 5, {0x1b})},
      {"a version past plain text", hello, with(hello, 5, {0x80})},
      {"a refusal without a reason", refusal, with(refusal, 3, {0})},
      {"a refusal of an unknown reason", refusal, with(refusal, 3, {3})},
      {"a sender's frame past the last", commands,
       with(commands, 3, {0x80, 0x80, 0x80, 0x80, 0x10})},
      {"a varint of six bytes", commands, with(commands, 3, {0xe4, 0x80, 0x80, 0x80, 0x80, 0})},
      {"a varint longer than its value", commands, with(commands, 3, {0xe4, 0})},
      {"a first frame before frame 0", commands, with(commands, 4, {201})},
      {"an acknowledged frame before frame 0", commands, with(commands, 5, {202})},
      {"a first frame past the last", Bytes{0x5a, 1, 4, 0, 0xfe, 0xff, 0xff, 0xff, 0x1f, 0, 0, 0},
       Bytes{0x5a, 1, 4, 0, 0x80, 0x80, 0x80, 0x80, 0x20, 0, 0, 0}},
      {"carried frames past the last", Bytes{0x5a, 1, 4, 0xff, 0xff, 0xff, 0xff, 0x0f, 0, 0, 1, 0},
       Bytes{0x5a, 1, 4, 0xff, 0xff, 0xff, 0xff, 0x0f, 0, 0, 2, 0}},
      {"more frames than a packet carries", Bytes{0x5a, 1, 4, 100, 0, 0, 64, 0},
       Bytes{0x5a, 1, 4, 100, 0, 0, 65, 0}},
      {"more frames with inputs than frames", commands, with(commands, 7, {11})},
      {"a frame with inputs past the frames carried", commands, with(commands, 12, {10})},
      {"frames with inputs out of order", commands, with(commands, 12, {1})},
      {"a frame with inputs told twice", commands, with(commands, 12, {2})},
      {"a frame of no inputs told", commands,
       [&] {
         Bytes bytes = with(commands, 9, {0});
         bytes.erase(bytes.begin() + 10, bytes.begin() + 12);  // its input
         return bytes;
       }()},
      {"a version past its longest", longest_version(kMostVersionLength),
       longest_version(kMostVersionLength + 1)},
      {"a frame of more inputs than a frame holds", frame_of_64,
       [&] {
         Bytes bytes = with(frame_of_64, 9, {65});
         for (std::uint8_t b : {0, 1}) bytes.push_back(b);
         return bytes;
       }()},
      {"more inputs than a packet carries",
       encoded(commands_of({0, 0, std::nullopt, {full_frame(64, 0), full_frame(64, 0)}})),
       [] {
         Bytes bytes =
             encoded(commands_of({0, 0, std::nullopt, {full_frame(64, 0), full_frame(64, 0), {}}}));
         bytes[7] = 3;  // the empty third frame told as one with an input
         for (std::uint8_t b : {2, 1, 0, 1}) bytes.push_back(b);
         return bytes;
       }()},
      {"a window's event: hidden", commands, with(commands, 10, {4 * 4})},
      {"a window's event: the keyboard lost", commands, with(commands, 10, {5 * 4})},
      {"a window's event: the keyboard back", commands, with(commands, 10, {6 * 4 + 3})},
      {"a window's event: the close", commands, with(commands, 14, {7 * 4})},
      {"an unknown ask", commands, with(commands, 10, {8 * 4})},
      {"the last ask a byte tells", commands, with(commands, 10, {255})},
      {"an input's source past an int", commands,
       with(commands, 11, {0x80, 0x80, 0x80, 0x80, 0x08})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(decoded(c.good).has_value()) << "the good packet";
    EXPECT_FALSE(decoded(c.bad).has_value());
  }

  // Any good packet, cut at any byte or with one more.
  std::vector<Bytes> good = {
      commands, hello, welcome, refusal, checksum, leaving, encoded(commands_of(largest()))};
  for (const Bytes& packet : good) {
    ASSERT_TRUE(decoded(packet).has_value());
    for (std::size_t size = 0; size < packet.size(); ++size) {
      EXPECT_FALSE(
          decoded({packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(size)}).has_value())
          << "cut to " << size << " of " << packet.size() << " bytes";
    }
    Bytes longer = packet;
    longer.push_back(0);
    EXPECT_FALSE(decoded(longer).has_value()) << "a byte after " << packet.size();
  }
  EXPECT_FALSE(decode(nullptr, 0).has_value());
}

TEST(OnlineProtocol, AHelloOrARefusalOfAnotherProtocolStillTellsItsVersions) {
  // What any protocol's Hello and Refusal start with, whatever a later one adds after.
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<Message> read;
  };
  const Case cases[] = {
      {"a later hello",
       {0x5a, 2, 1, 3, 5, '2', '.', '0', '.', '1', 0xff, 0, 9},
       Hello{.game_version = GameVersion("2.0.1"), .rules_version = 3, .protocol_version = 2}},
      {"an earlier hello",
       {0x5a, 0, 1, 1, 3, '0', '.', '9'},
       Hello{.game_version = GameVersion("0.9"), .rules_version = 1, .protocol_version = 0}},
      {"a later refusal",
       {0x5a, 9, 3, 2, 4, 3, '3', '.', '0', 1, 2},
       Refusal{.reason = Refusal::Reason::versions_differ,
               .game_version = GameVersion("3.0"),
               .rules_version = 4,
               .protocol_version = 9}},
      {"a later hello cut in its version", {0x5a, 2, 1, 3, 5, '2', '.', '0'}, std::nullopt},
      {"a later hello with a line's end in its version",
       {0x5a, 2, 1, 3, 2, '2', '\n'},
       std::nullopt},
      {"a later refusal of an unknown reason", {0x5a, 2, 3, 3, 4, 1, '3'}, std::nullopt},
      {"a later welcome", {0x5a, 2, 2, 1, 2, 3, 4}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Message> read = decoded(c.bytes);
    EXPECT_EQ(read.has_value(), c.read.has_value());
    if (read && c.read) {
      EXPECT_TRUE(*read == *c.read);
    }
  }
}

TEST(OnlineProtocol, OnlyWhatAPacketOfThisProtocolSaysIsEncoded) {
  struct Case {
    const char* name;
    Message message;
  };
  Commands moved = commands_of({0, kLast - 1, std::nullopt, {{}, {}}});
  moved.first = kLast;  // its second frame now past the last
  const Case cases[] = {
      {"a hello of another protocol", Hello{.protocol_version = kProtocolVersion + 1}},
      {"a hello whose version is no plain text", Hello{.game_version = GameVersion("1.0\n")}},
      {"a refusal of another protocol", Refusal{.protocol_version = 0}},
      {"a refusal of no reason", Refusal{.reason = static_cast<Refusal::Reason>(0)}},
      {"frames moved past the last", moved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PacketBytes packet;
    packet.size = 5;
    EXPECT_FALSE(encode(c.message, packet));
    EXPECT_EQ(packet.size, 0u);
  }
}

TEST(OnlineProtocol, CommandsTakeFramesWhileTheyHaveRoomAndOnlyWhatTravels) {
  // A packet takes every frame it has room for, and refuses the next whole.
  Commands commands;
  for (std::size_t i = 0; i < kMostCarriedFrames; ++i) EXPECT_TRUE(commands.add({}));
  EXPECT_FALSE(commands.add({}));
  EXPECT_EQ(commands.frames(), kMostCarriedFrames);

  Commands full;
  EXPECT_TRUE(full.add(full_frame(FrameCommands::kMostInputs, 1)));
  EXPECT_TRUE(full.add(full_frame(FrameCommands::kMostInputs, 1)));
  EXPECT_FALSE(full.add(frame_of({press(Side::red, Direction::up, kKeyUp)})));
  EXPECT_TRUE(full.add({}));
  EXPECT_EQ(full.frames(), 3u);
  EXPECT_TRUE(full.commands_of(2) == FrameCommands{});

  Commands at_the_end;
  at_the_end.first = kLast;
  EXPECT_TRUE(at_the_end.add({}));
  EXPECT_FALSE(at_the_end.add({})) << "a frame past the last";

  const PlayInput stays[] = {
      asking(PlayInput::Ask::out_of_sight),
      asking(PlayInput::Ask::keyboard_lost),
      asking(PlayInput::Ask::keyboard_back),
      asking(PlayInput::Ask::quit),
      asking(static_cast<PlayInput::Ask>(8)),
      press(static_cast<Side>(2), Direction::up, kKeyW),
      press(Side::blue, static_cast<Direction>(2), kKeyW),
      press(Side::blue, Direction::up, -1),
  };
  for (const PlayInput& input : stays) {
    SCOPED_TRACE(static_cast<int>(input.ask));
    EXPECT_FALSE(travels(input));
    Commands one;
    EXPECT_FALSE(one.add(frame_of({press(Side::blue, Direction::up, kKeyW), input})));
    EXPECT_EQ(one.frames(), 0u);
  }
  EXPECT_TRUE(travels(press(Side::red, Direction::down, kMostInputSource)));
  EXPECT_TRUE(travels(asking(PlayInput::Ask::pause_key)));
}

}  // namespace
}  // namespace zerrit

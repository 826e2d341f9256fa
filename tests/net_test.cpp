// ENet's owners on loopback, as online play's two sides will use them: a host that listens and
// one that joins it connect, each kind of packet arrives whole both ways, and every host and
// packet is freed exactly once, by its owner or by ENet once it is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "enet_handles.h"

namespace zerrit {
namespace {

// Loopback answers within a millisecond; this only bounds a test that went wrong.
constexpr auto kPatience = std::chrono::seconds(20);
// How long one host waits on its socket before the other has its turn.
constexpr enet_uint32 kServiceMs = 2;
constexpr std::size_t kChannels = 2;

ENetAddress loopback(enet_uint16 port) {
  ENetAddress address{};
  EXPECT_EQ(enet_address_set_host_ip(&address, "127.0.0.1"), 0);
  address.port = port;
  return address;
}

std::vector<std::uint8_t> bytes_of(const ENetPacket& packet) {
  return {packet.data, packet.data + packet.dataLength};
}

// An event a host heard, its packet owned.
struct Heard {
  ENetEventType type;
  ENetPeer* peer;
  enet_uint8 channel;
  PacketPtr packet;
};

struct Side {
  HostPtr host;
  std::vector<Heard> heard;
};

struct PacketKind {
  const char* name;
  enet_uint32 flags;
  enet_uint8 channel;
};

// Control messages and commands, each on a channel of its own.
constexpr std::array<PacketKind, 2> kKinds{{
    {"reliable", ENET_PACKET_FLAG_RELIABLE, 0},
    {"unsequenced and unreliable", ENET_PACKET_FLAG_UNSEQUENCED, 1},
}};

// Counts a packet's frees in the int its user data points to.
void count_free(ENetPacket* packet) {
  ++*static_cast<int*>(packet->userData);
}

// Two hosts on loopback, connected: the one that listens, on a port the system picked, and the
// one that joined it.
class EnetLoopback : public testing::Test {
 protected:
  void SetUp() override {
    const ENetAddress any_port = loopback(0);
    listening_.host = make_host(library_, &any_port, 1, kChannels);
    ASSERT_NE(listening_.host->address.port, 0) << "the port the system picked is not told";
    joining_.host = make_host(library_, nullptr, 1, kChannels);
    const ENetAddress listener = loopback(listening_.host->address.port);
    to_listening_ = enet_host_connect(joining_.host.get(), &listener, kChannels, 0);
    ASSERT_NE(to_listening_, nullptr);
    ASSERT_TRUE(next(joining_, ENET_EVENT_TYPE_CONNECT));
    std::optional<Heard> joined = next(listening_, ENET_EVENT_TYPE_CONNECT);
    ASSERT_TRUE(joined);
    to_joining_ = joined->peer;
  }

  // Services both hosts in turn, each waiting a little on its socket, keeping all they hear,
  // until `done` holds; false if it did not within the patience or a host failed.
  bool service_until(const std::function<bool()>& done) {
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      for (Side* side : {&listening_, &joining_}) {
        ENetEvent event;
        int result;
        while ((result = enet_host_service(side->host.get(), &event, kServiceMs)) > 0) {
          side->heard.push_back({event.type, event.peer, event.channelID, PacketPtr{event.packet}});
        }
        if (result < 0) return false;
      }
    }
    return true;
  }

  // The first event of `type` that `side` hears, taken from what it heard, if one comes.
  std::optional<Heard> next(Side& side, ENetEventType type) {
    std::optional<Heard> found;
    service_until([&] {
      auto event = std::find_if(side.heard.begin(), side.heard.end(),
                                [&](const Heard& heard) { return heard.type == type; });
      if (event == side.heard.end()) return false;
      found = std::move(*event);
      side.heard.erase(event);
      return true;
    });
    return found;
  }

  // A packet that counts its frees in `frees`.
  PacketPtr counted_packet(int& frees, enet_uint32 flags) {
    PacketPtr packet = make_packet(std::vector<std::uint8_t>{1, 2, 3}, flags);
    packet->userData = &frees;
    packet->freeCallback = count_free;
    return packet;
  }

  EnetLibrary library_;  // made first, gone last
  // Counters of counted packets, which a failed test may leave to ENet until its hosts go.
  std::array<int, 4> frees_{};
  Side listening_;
  Side joining_;
  ENetPeer* to_listening_ = nullptr;  // the joining host's peer for the listening one
  ENetPeer* to_joining_ = nullptr;    // and the other way round
};

TEST_F(EnetLoopback, EachKindOfPacketArrivesWholeOnItsChannelBothWays) {
  struct Way {
    const char* name;
    ENetPeer* to;
    Side& receiver;
    ENetPeer* sender_as_heard;
    std::vector<std::uint8_t> bytes;  // a zero and a high byte: bytes, not text
  };
  const Way ways[] = {
      {"to the listening host", to_listening_, listening_, to_joining_, {7, 0, 255, 1}},
      {"to the joining host", to_joining_, joining_, to_listening_, {0, 128, 9}},
  };
  for (const PacketKind& kind : kKinds) {
    for (const Way& way : ways) {
      SCOPED_TRACE(testing::Message() << kind.name << ", " << way.name);
      ASSERT_TRUE(send(*way.to, kind.channel, make_packet(way.bytes, kind.flags)));
      std::optional<Heard> got = next(way.receiver, ENET_EVENT_TYPE_RECEIVE);
      ASSERT_TRUE(got) << "nothing arrived";
      EXPECT_EQ(got->peer, way.sender_as_heard);
      EXPECT_EQ(got->channel, kind.channel);
      EXPECT_EQ(got->packet->flags & (ENET_PACKET_FLAG_RELIABLE | ENET_PACKET_FLAG_UNSEQUENCED),
                kind.flags);
      EXPECT_EQ(bytes_of(*got->packet), way.bytes);
    }
  }
}

TEST_F(EnetLoopback, APacketIsFreedOnceWhetherDroppedRefusedOrSent) {
  counted_packet(frees_[0], ENET_PACKET_FLAG_RELIABLE);
  EXPECT_EQ(frees_[0], 1) << "a packet its owner dropped";

  EXPECT_FALSE(send(*to_listening_, kChannels, counted_packet(frees_[1], 0)))
      << "a channel the peer does not have";
  EXPECT_EQ(frees_[1], 1) << "a packet ENet refused";

  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    SCOPED_TRACE(kKinds[i].name);
    int& frees = frees_[2 + i];
    ASSERT_TRUE(send(*to_listening_, kKinds[i].channel, counted_packet(frees, kKinds[i].flags)));
    EXPECT_EQ(frees, 0) << "freed before it was sent";
    // A reliable one once its arrival is acknowledged.
    EXPECT_TRUE(service_until([&] { return frees > 0; })) << "never freed";
    EXPECT_TRUE(next(listening_, ENET_EVENT_TYPE_RECEIVE)) << "never arrived";
    EXPECT_EQ(frees, 1);
  }
}

TEST(EnetHost, ItsPortIsTakenWhileItLivesAndFreeOnceItIsGone) {
  EnetLibrary library;
  const ENetAddress any_port = loopback(0);
  HostPtr first = make_host(library, &any_port, 1, kChannels);
  const ENetAddress same_port = loopback(first->address.port);
  EXPECT_THROW(make_host(library, &same_port, 1, kChannels), NetError);
  first.reset();
  HostPtr again;
  ASSERT_NO_THROW(again = make_host(library, &same_port, 1, kChannels));
  EXPECT_EQ(again->address.port, same_port.port);
}

}  // namespace
}  // namespace zerrit

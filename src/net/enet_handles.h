// One owner for each of ENet's resources, so that nothing is freed twice or leaked, and the
// library started for as long as its hosts live.
#pragma once

#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

namespace zerrit {

// A network failure: the message says what was being done.
class NetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ENet started (on Windows, Winsock and the millisecond timer): one for the program, made
// before its hosts and gone after them.
class EnetLibrary {
 public:
  EnetLibrary();
  ~EnetLibrary();
  EnetLibrary(const EnetLibrary&) = delete;
  EnetLibrary& operator=(const EnetLibrary&) = delete;
};

struct EnetDeleter {
  void operator()(ENetHost* host) const { enet_host_destroy(host); }
  void operator()(ENetPacket* packet) const { enet_packet_destroy(packet); }
};

using HostPtr = std::unique_ptr<ENetHost, EnetDeleter>;
// A packet received (an event's) or made and not yet sent.
using PacketPtr = std::unique_ptr<ENetPacket, EnetDeleter>;

// A host bound to `address` (port 0: one the system picks, then in the host's address), or
// with none, one that only connects out. Throws NetError when the socket cannot be had.
HostPtr make_host(const EnetLibrary& started, const ENetAddress* address, std::size_t peers,
                  std::size_t channels);

// A copy of `bytes` as a packet sent as `flags` say (ENET_PACKET_FLAG_RELIABLE, ...).
PacketPtr make_packet(std::span<const std::uint8_t> bytes, enet_uint32 flags);

// Queues the packet for the peer on `channel`, and ENet frees it once it is sent; false when
// ENet refuses it (the peer not connected, no such channel, too large), and it is freed here.
bool send(ENetPeer& peer, enet_uint8 channel, PacketPtr packet);

}  // namespace zerrit

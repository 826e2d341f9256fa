#include "enet_handles.h"

namespace zerrit {

EnetLibrary::EnetLibrary() {
  if (enet_initialize() != 0) throw NetError("starting the network");
}

EnetLibrary::~EnetLibrary() {
  enet_deinitialize();
}

HostPtr make_host(const EnetLibrary&, const ENetAddress* address, std::size_t peers,
                  std::size_t channels) {
  // No bandwidth limits of ENet's own: the game's packets are few and small.
  HostPtr host{enet_host_create(address, peers, channels, 0, 0)};
  if (!host) throw NetError("opening a network socket");
  return host;
}

PacketPtr make_packet(std::span<const std::uint8_t> bytes, enet_uint32 flags) {
  PacketPtr packet{enet_packet_create(bytes.data(), bytes.size(), flags)};
  if (!packet) throw NetError("making a network packet");
  return packet;
}

bool send(ENetPeer& peer, enet_uint8 channel, PacketPtr packet) {
  if (enet_peer_send(&peer, channel, packet.get()) != 0) return false;
  // Counted by ENet now, and freed when the last of its copies in flight is done.
  packet.release();
  return true;
}

}  // namespace zerrit

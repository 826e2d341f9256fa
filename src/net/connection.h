// The network between two games: an ENet host, the one other player it talks to, and the
// packets between them as the game's messages. A third who joins is told that the game has
// two players; a packet from anyone else, or one that is no message, is dropped unread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "enet_handles.h"
#include "protocol.h"

namespace zerrit {

// What the other player's machine has done, as the connection hears it.
class ConnectionListener {
 public:
  virtual ~ConnectionListener() = default;
  virtual void connected() = 0;
  virtual void heard(const Message& message) = 0;
  // The other player's machine let go of the connection, or stopped answering ENet.
  virtual void disconnected() = 0;
};

// Where to join: an IPv4 address or a host name, and a port.
struct JoinAddress {
  std::string host;
  std::uint16_t port;
  std::string shown() const { return host + ":" + std::to_string(port); }
};
// "ADDRESS" or "ADDRESS:PORT"; throws NetError where the port is no port.
JoinAddress parse_join_address(const char* text, std::uint16_t default_port);

// This machine's IPv4 addresses other than loopback, for the other player to join: the
// system's own list of its network interfaces.
std::vector<std::string> local_addresses();

class Connection {
 public:
  // Waits for a player on `port`, on every address of this machine; a third who joins is
  // given `to_a_third`. Throws NetError where the port cannot be had.
  static Connection host(std::uint16_t port, const Refusal& to_a_third);
  // Connects to the game at `address`. Throws NetError where its name does not resolve.
  static Connection join(const JoinAddress& address);

  // Everything the network has brought since the last call, handed to `listener`: at most a
  // frame's worth, so that a flood cannot hold a frame up.
  void service(ConnectionListener& listener);
  // To the other player: reliable messages in order on the control channel, the frame's
  // commands unreliable and sequenced on a channel of their own.
  void send(const Message& message);
  // A copy of a control message on the unreliable channel, which nothing waits behind: where
  // a reliable one is lost, ENet sends it again only after its retransmission time.
  void send_unreliable(const Message& message);
  // Sends at once what send() has queued, rather than at the next service().
  void flush();
  // Lets go of the other player after what was sent has gone, as far as `wait_ms` allows.
  void close(int wait_ms);

  // ENet's round trip to the other player, smoothed; 0 before it is measured.
  int round_trip_ms() const;
  std::uint16_t port() const { return host_->address.port; }
  // What ENet has sent and received since the host opened: its packets' bytes with ENet's
  // own headers, short of the IP and UDP headers.
  std::uint32_t bytes_sent() const { return host_->totalSentData; }
  std::uint32_t bytes_received() const { return host_->totalReceivedData; }
  std::uint32_t packets_sent() const { return host_->totalSentPackets; }
  std::uint32_t packets_received() const { return host_->totalReceivedPackets; }

 private:
  Connection(std::unique_ptr<EnetLibrary> library, HostPtr host);
  void take(ENetPeer* peer);
  void send_to(ENetPeer& peer, const Message& message);

  std::unique_ptr<EnetLibrary> library_;
  HostPtr host_;
  ENetPeer* joining_ = nullptr;  // the host this side connects to, until it answers
  ENetPeer* other_ = nullptr;
  Refusal to_a_third_;
  PacketBytes bytes_;
};

}  // namespace zerrit

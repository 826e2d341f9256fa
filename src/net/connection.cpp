#include "connection.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zerrit {
namespace {

enum Channel : enet_uint8 { kControl = 0, kCommands = 1, kChannels = 2 };

// Silent this long, ENet lets the other go: as long as the game waits for a player who has
// gone quiet.
constexpr enet_uint32 kTimeoutMs = 10000;
// A frame's worth of events at most: more wait for the next frame.
constexpr int kMostEventsAFrame = 256;
// The one other player, and a third at a time to refuse.
constexpr std::size_t kPeers = 4;

}  // namespace

JoinAddress parse_join_address(const char* text, std::uint16_t default_port) {
  std::string host = text;
  std::uint16_t port = default_port;
  if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
    const std::string digits = host.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(digits.c_str(), &end, 10);
    if (digits.empty() || *end || errno || value == 0 || value > 65535 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      throw NetError("'" + digits + "' after the colon in " + host +
                     " is no port: a port is a number from 1 to 65535");
    }
    port = static_cast<std::uint16_t>(value);
    host.resize(colon);
  }
  if (host.empty()) throw NetError(std::string("no address before the port in ") + text);
  return {host, port};
}

Connection::Connection(std::unique_ptr<EnetLibrary> library, HostPtr host)
    : library_(std::move(library)), host_(std::move(host)) {}

Connection Connection::host(std::uint16_t port, const Refusal& to_a_third) {
  auto library = std::make_unique<EnetLibrary>();
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  HostPtr host{enet_host_create(&address, kPeers, kChannels, 0, 0)};
  if (!host) {
    throw NetError("port " + std::to_string(port) +
                   " cannot be had on this machine: is another game hosting there? "
                   "--host PORT takes another");
  }
  Connection connection(std::move(library), std::move(host));
  connection.to_a_third_ = to_a_third;
  return connection;
}

Connection Connection::join(const JoinAddress& where) {
  auto library = std::make_unique<EnetLibrary>();
  ENetAddress address{};
  if (enet_address_set_host(&address, where.host.c_str()) != 0) {
    throw NetError(where.host + " is no address this machine can reach: no such host name");
  }
  address.port = where.port;
  HostPtr host = make_host(*library, nullptr, 1, kChannels);
  ENetPeer* peer = enet_host_connect(host.get(), &address, kChannels, 0);
  if (!peer) throw NetError("connecting to " + where.shown());
  Connection connection(std::move(library), std::move(host));
  connection.joining_ = peer;
  return connection;
}

void Connection::take(ENetPeer* peer) {
  other_ = peer;
  joining_ = nullptr;
  // The commands go unreliable, and a jittery link must not make ENet hold them back: its
  // throttle stays where it starts, sending every packet.
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, 0, 0);
  enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, kTimeoutMs, kTimeoutMs);
}

void Connection::service(ConnectionListener& listener) {
  ENetEvent event;
  for (int events = 0; events < kMostEventsAFrame; ++events) {
    if (enet_host_service(host_.get(), &event, 0) <= 0) break;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        if (!other_ && (!joining_ || event.peer == joining_)) {
          take(event.peer);
          listener.connected();
        } else {
          send_to(*event.peer, to_a_third_);
          enet_peer_disconnect_later(event.peer, 0);
        }
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        const PacketPtr packet{event.packet};
        if (event.peer != other_) break;
        if (const std::optional<Message> message = decode(packet->data, packet->dataLength)) {
          listener.heard(*message);
        }
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT:
        if (event.peer == other_ || event.peer == joining_) {
          other_ = joining_ = nullptr;
          listener.disconnected();
        }
        break;
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
}

void Connection::send_to(ENetPeer& peer, const Message& message) {
  if (!encode(message, bytes_)) return;
  const bool commands = std::holds_alternative<Commands>(message);
  zerrit::send(peer, commands ? kCommands : kControl,
               make_packet({bytes_.data(), bytes_.size}, commands ? 0 : ENET_PACKET_FLAG_RELIABLE));
}

void Connection::send(const Message& message) {
  if (other_) send_to(*other_, message);
}

void Connection::send_unreliable(const Message& message) {
  if (!other_ || !encode(message, bytes_)) return;
  zerrit::send(*other_, kCommands, make_packet({bytes_.data(), bytes_.size}, 0));
}

void Connection::flush() {
  enet_host_flush(host_.get());
}

void Connection::close(int wait_ms) {
  if (!other_) return;
  enet_peer_disconnect_later(other_, 0);
  // Until the other has had everything and let go, or the time is up.
  const enet_uint32 until = enet_time_get() + static_cast<enet_uint32>(wait_ms);
  ENetEvent event;
  for (enet_uint32 now = enet_time_get(); now < until; now = enet_time_get()) {
    if (enet_host_service(host_.get(), &event, until - now) <= 0) break;
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == other_) break;
  }
  other_ = nullptr;
}

int Connection::round_trip_ms() const {
  return other_ ? static_cast<int>(other_->roundTripTime) : 0;
}

}  // namespace zerrit

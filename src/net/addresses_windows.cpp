// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <vector>

#include "connection.h"

namespace zerrit {

std::vector<std::string> local_addresses() {
  std::vector<std::string> found;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> room;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  // The list may grow between asking its size and reading it: ask again, a few times.
  for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
    room.resize(size);
    result = GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(room.data()), &size);
  }
  if (result != NO_ERROR) return found;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(room.data()); adapter;
       adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) {
      continue;
    }
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* ip = reinterpret_cast<const sockaddr_in*>(unicast->Address.lpSockaddr);
      if (inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text)) found.emplace_back(text);
    }
  }
  return found;
}

}  // namespace zerrit

#pragma once
// The network identity of an object: the id every peer knows it by, the connection
// that owns it, and the network behaviours on it (in a fixed order, so a state is
// matched to its behaviour by index). The server spawns identities; each client
// creates its copy from the spawn message.

#include "engine/core/component.hpp"

#include <cstdint>
#include <vector>

namespace zk {

class NetworkBehaviour;
class NetworkManager;

/// Connections are numbered by the server; 0 is nobody (an object the server owns).
using ConnectionId = uint32_t;
inline constexpr ConnectionId kNoConnection = 0;
/// The client living inside a host process.
inline constexpr ConnectionId kHostConnection = 1;

class NetworkIdentity : public Component {
  public:
    /// 0 until spawned on a network.
    uint32_t netId = 0;
    /// The connection whose player this object is.
    ConnectionId owner = kNoConnection;

    /// Spawned on a running network session.
    bool spawned() const { return netId != 0 && manager_ != nullptr; }
    bool is_server() const;
    bool is_client() const;
    /// This peer's own player: the owner is this peer's client connection.
    bool is_local_player() const;
    NetworkManager* manager() const { return manager_; }
    const std::vector<NetworkBehaviour*>& behaviours() const { return behaviours_; }

    void on_destroy() override;

  private:
    friend class NetworkManager;
    void collect_behaviours();
    NetworkManager* manager_ = nullptr;
    std::vector<NetworkBehaviour*> behaviours_;
};

} // namespace zk

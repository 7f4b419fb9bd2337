#pragma once
// Two players in one battle: `play --host` serves the loaded battle and `play --join`
// brings a second player's tank into it as an ally. Each player drives the tank of
// their own scene; the other player's tank appears as a blue tank made from the
// template "NetTankBlue", whose pose NetworkSync keeps in step. Only poses travel:
// shots, hit points and the AI tanks stay each peer's own.

#include "engine/core/component.hpp"
#include "engine/math/math.hpp"
#include "engine/net/network_identity.hpp"

#include <cstdint>
#include <string>

namespace zk {
class Engine;
}

/// Marks another player's tank in this peer's battle: whose it is and where it stood
/// when it joined (so a picture can say how far it has come since).
class NetPlayerTank : public zk::Component {
  public:
    zk::ConnectionId player = zk::kNoConnection;
    zk::Vec3 joinedAt{0, 0, 0};
};

/// The port `--host` listens on and `--join` connects to when none is given.
inline constexpr uint16_t kNetBattlePort = 7777;

struct NetBattleOptions {
    enum class Role { None, Host, Join } role = Role::None;
    /// Join: the host's name or IP address.
    std::string address;
    uint16_t port = kNetBattlePort;
};

/// Reads "ADDRESS[:PORT]" (or a bare port for hosting); false with `error` filled.
bool parse_net_address(const std::string& text, std::string& address, uint16_t& port,
                       std::string& error);

/// Starts the session once the battle scene has loaded; false with `error` filled.
bool start_net_battle(zk::Engine& engine, const NetBattleOptions& options, std::string& error);

/// One line per other player's tank as this peer's camera sees it: where in the picture
/// (pixels from the top left, or that it is out of view), how far away, and how far it
/// has come since it joined. Logged with every networked picture.
std::string describe_net_picture(zk::Engine& engine);

/// Both players are in the battle (the host sees a joined player, a client its own
/// tank spawned and the host's).
bool net_battle_ready(zk::Engine& engine);

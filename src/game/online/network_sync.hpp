#pragma once
// Keeps one object's position and rotation the same on every peer. The peer that
// owns the object as its local player sends its pose to the server every physics
// step with the command Cmd2SendServer; the server keeps it in two synchronised
// variables (dirty bits 1 and 2) that reach every client; every other peer moves
// the object smoothly towards that pose at lerpSpeed per second.

#include "engine/math/math.hpp"
#include "engine/net/network_behaviour.hpp"

class NetworkSync : public zk::NetworkBehaviour {
  public:
    /// Identifier of the command Cmd2SendServer.
    static int kCmdCmd2SendServer;

    /// Smoothing rate per second (set on the component; 0 holds the object still).
    float lerpSpeed = 0;
    /// Synchronised variable, dirty bit 1.
    zk::Vec3 serverSidePosition{0, 0, 0};
    /// Synchronised variable, dirty bit 2. Starts as the object's own rotation when it
    /// wakes: slerping towards the all-zero quaternion gives no rotation at all.
    zk::Quat serverSideRotation{0, 0, 0, 0};

    void awake() override;
    void fixed_update() override;
    /// The server's variables start at the pose the object is spawned with, so every peer
    /// (the server too) holds it there until its owner's first pose arrives, instead of
    /// pulling it towards the world's origin.
    void on_start_server() override;

    /// The command: on the server, stores the pose in the synchronised variables.
    void Cmd2SendServer(const zk::Vec3& position, const zk::Quat& rotation);
    /// Sends the command (or, on a host, stores the pose directly).
    void CallCmd2SendServer(const zk::Vec3& position, const zk::Quat& rotation);
    /// The server-side handler registered for the command identifier.
    static bool InvokeCmdCmd2SendServer(zk::NetworkBehaviour& behaviour,
                                        zk::net::NetReader& reader);
    /// One smoothing step towards the synchronised pose.
    void LerpPosition();

    void NetworkserverSidePosition(const zk::Vec3& v) { set_sync_var(v, serverSidePosition, 1u); }
    void NetworkserverSideRotation(const zk::Quat& q) { set_sync_var(q, serverSideRotation, 2u); }

    bool on_serialize(zk::net::NetWriter& writer, bool initial) override;
    bool on_deserialize(zk::net::NetReader& reader, bool initial) override;
};

#pragma once
// Proximity reveals: small components that show or light scene objects while the
// player's tank is near a target (a tank exactly at the radius counts as near).
//
// - juli: on arrival the target's lit version and its icon show for `xiaoshitime`
//   seconds, and a companion object stays shown while the tank is near; leaving and
//   coming back lights it again.
// - julixianshi: shows an object once the tank has come near; never hides it again.
// - caidan: shows an object while the tank is near, hides it otherwise.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"

class juli : public zk::Component {
  public:
    zk::Ref<zk::Transform> player;
    zk::Ref<zk::Transform> target;
    /// A companion object, shown while the tank is near.
    zk::Ref<zk::GameObject> others;
    /// The lit version of the target and its icon.
    zk::Ref<zk::GameObject> dianliang;
    zk::Ref<zk::GameObject> dianliangtubiao;
    /// Radius.
    float julixianshi = 2.0f;
    /// Seconds the lit state lasts.
    float xiaoshitime = 2.0f;
    float time = 0;
    bool isStartTimer = false;

    void update() override;
};

class julixianshi : public zk::Component {
  public:
    zk::Ref<zk::Transform> player;
    zk::Ref<zk::Transform> target;
    zk::Ref<zk::GameObject> wuti;
    /// Radius.
    float distance = 2.0f;

    void update() override;
};

class caidan : public zk::Component {
  public:
    zk::Ref<zk::Transform> player;
    zk::Ref<zk::Transform> target;
    zk::Ref<zk::GameObject> wuti;
    /// Radius.
    float distance = 2.0f;

    void update() override;
};

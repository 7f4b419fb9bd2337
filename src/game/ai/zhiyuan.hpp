#pragma once
// The support call: a key starts a countdown; when it runs out one reinforcement,
// chosen once per scene, appears in a square around a set point.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/graphic.hpp"

#include <string>
#include <vector>

class zhiyuan : public zk::Component {
  public:
    /// Point near which the reinforcement is created.
    zk::Ref<zk::Transform> weizhi;
    std::vector<zk::Ref<zk::GameObject>> F1;
    /// Only their lengths matter, for the index draws.
    std::vector<zk::Ref<zk::GameObject>> others;
    std::vector<zk::Ref<zk::GameObject>> UI;
    float cdTime = 2.0f;
    zk::Ref<zk::Text> timerText;
    bool isStartTimer = false;
    float time = 0;
    /// The image of the child named "mask".
    zk::Ref<zk::Image> filledImage;
    /// Key name that calls the support.
    std::string myKey;
    int radius = 10;
    int indexSpawn = 0;

    void start() override;
    void update() override;
};

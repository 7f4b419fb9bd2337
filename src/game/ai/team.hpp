#pragma once
// Teams and their physics layers. Every unit belongs to one of three teams; the scene
// puts each team's objects on its layer, and LayerManager::GetEnemyLayer is the one
// place that says which layers are hostile to a team. ISRange/ISMath draw the AI's
// random distances.

#include "engine/core/reflection.hpp"

#include <cstdint>

enum class Team : int32_t { Green = 0, Red = 1, Blue = 2 };

class LayerManager {
  public:
    static int32_t redLyer;
    static int32_t blueLyer;
    static int32_t greenLyer;

    /// Mask of the layers of the two other teams; the empty mask for an unknown team.
    static uint32_t GetEnemyLayer(Team team);
    /// The physics layer of a team's units, or -1 for an unknown team.
    static int32_t LayerOf(Team team);
};

/// A closed range of floats.
struct ISRange {
    float min = 0;
    float max = 0;
    ISRange() = default;
    ISRange(float min_value, float max_value) : min(min_value), max(max_value) {}

    static void describe(zk::RecordBuilder<ISRange>& r) {
        r.field("min", &ISRange::min).field("max", &ISRange::max);
    }
};

class ISMath {
  public:
    /// Uniform float between the range's min and max, both ends included (engine random).
    static float Random(const ISRange& range);
};

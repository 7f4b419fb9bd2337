/*
 * Maps a team to its layer number or to a mask of its rivals' layers, and draws the AI's random
 * floats. The layer numbers are read on each call, so changing one does not alter a mask a unit
 * has already stored.
 */
#include "game/ai/team.hpp"

#include "engine/core/engine.hpp"

int32_t LayerManager::redLyer = 16;
int32_t LayerManager::blueLyer = 17;
int32_t LayerManager::greenLyer = 15;

ZK_STATIC("LayerManager.redLyer", &LayerManager::redLyer);
ZK_STATIC("LayerManager.blueLyer", &LayerManager::blueLyer);
ZK_STATIC("LayerManager.greenLyer", &LayerManager::greenLyer);

namespace {
uint32_t bit(int32_t layer) {
    // Shifting by a negative count or by 32 and more is undefined, so such layers add nothing to
    // the mask.
    return layer >= 0 && layer < 32 ? 1u << layer : 0u;
}
} // namespace

uint32_t LayerManager::GetEnemyLayer(Team team) {
    switch (team) {
    // With layers 16 and 17 this gives 65536 + 131072 = 196608.
    case Team::Green: return bit(redLyer) | bit(blueLyer);
    case Team::Red: return bit(greenLyer) | bit(blueLyer);
    case Team::Blue: return bit(greenLyer) | bit(redLyer);
    }
    return 0;
}

int32_t LayerManager::LayerOf(Team team) {
    switch (team) {
    case Team::Green: return greenLyer;
    case Team::Red: return redLyer;
    case Team::Blue: return blueLyer;
    }
    return -1;
}

float ISMath::Random(const ISRange& range) {
    return zk::rng().range(range.min, range.max);
}

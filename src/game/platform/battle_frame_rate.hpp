#pragma once
// The frame-rate display of battles. The menu and the gallery show the rate through
// ShowFps2, a component whose text and "FPS Display" object are part of the scene. A
// battle's scene is hashed (the determinism check, the replays), and a text that follows
// the wall clock would make that hash depend on the machine's speed. So in a battle the
// window draws the rate itself, over the finished picture and outside the scene: the
// same " FPS= N " once a second, in ShowFps2's green, while the stored switch "showfps"
// (ShowFps2::show) is on. F3 flips and stores the switch in a battle too.

#include "engine/ui/draw_list.hpp"

#include <string>

namespace zk {
class Engine;
class UiOverlay;
} // namespace zk

class BattleFrameRate {
  public:
    /// Seconds between two readings, as ShowFps2's updateInterval.
    double updateInterval = 1;

    /// Follows one frame of `engine`, after its tick. In a battle: F3 flips and stores
    /// the switch, and once `updateInterval` of real time has passed the reading takes
    /// the frames counted since the last one. Outside a battle it rests (ShowFps2 or
    /// nothing answers F3 there) and starts afresh in the next battle.
    void frame(zk::Engine& engine);
    /// Whether the scene followed last is a battle.
    bool in_battle() const { return in_battle_; }
    /// What the display shows: " FPS= N " in a battle with the switch on, after the
    /// first reading; otherwise "".
    std::string text() const;
    /// Draws text() under the battle HUD's radar (a dark panel as the HUD's, the text
    /// right-aligned), in pixels of the canvas scale the HUD uses.
    void paint(zk::Engine& engine, zk::UiOverlay& ui) const;
    /// Where paint() puts the panel in `engine`'s window: pixels from the top left.
    static zk::Rect panel_rect(zk::Engine& engine);

    /// The display the window draws in every run.
    static BattleFrameRate& window_display();

  private:
    const zk::Engine* engine_ = nullptr;
    std::string scene_;
    bool in_battle_ = false;
    double last_time_ = 0;
    unsigned long long last_frame_ = 0;
    std::string reading_;
};

#pragma once
// The timed team battle: Blue (the player's side) and Red each start with a count of 5;
// every destroyed tank lowers its side's count through its TeamBlue / TeamRed marker.
// Red's count at 0 wins at once; otherwise a ten-minute clock runs out and the counts
// decide. One controller per team-battle scene.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"
// Complete widget types, so users can test and read the references without more includes.
#include "engine/ui/graphic.hpp"

#include <string>

/// Seconds as whole minutes and two-digit seconds: 600 gives "10m:00s", 65 "1m:05s".
std::string team_clock_text(int seconds);

class TeamBattle : public zk::Component {
  public:
    /// Shows Blue's count.
    zk::Ref<zk::Text> blueText;
    /// Shows Red's count.
    zk::Ref<zk::Text> redText;
    /// Shows the time left; without it the clock never runs.
    zk::Ref<zk::Text> textField;
    /// Red's remaining count; may go below 0.
    int red = 5;
    /// Blue's remaining count; may go below 0.
    int blue = 5;
    /// Blue's loss bar: empty at a count of 5, full at 0.
    zk::Ref<zk::Image> Bluefillimage;
    /// Red's loss bar.
    zk::Ref<zk::Image> redfillimage;
    /// Seconds left on the clock.
    int timeleft = 600;

    void start() override;
    /// Bars, counts, and the result request (again every frame until the scene changes).
    void update() override;

    /// The clock: one step per second of game time, ending one second after 0m:00s.
    zk::Routine Clock();
};

#pragma once
// The replays screen ("zolvek_replays"): the recorded battles of the replays folder,
// newest first, with their map, mode, result, length and date; a row's Watch button
// asks the window to play that replay (the viewer of `play --replay`), Back returns to
// the main menu. A file that cannot be read, or one recorded with other content (it
// would not play the same battle), is listed as refused and has no Watch button.

#include "engine/core/component.hpp"

#include <string>
#include <vector>

class ReplayList : public zk::Component {
  public:
    /// Rows per page and the page shown.
    int RowsPerPage = 8;
    int Page = 0;
    /// What each row shows (date, map, mode, result, length), for the harness and tests.
    std::vector<std::string> Rows;
    /// The files of the rows, in the same order.
    std::vector<std::string> Files;
    /// Why each row's replay cannot be watched; empty for one that can.
    std::vector<std::string> Refused;
    /// The file the Watch button asked for last; empty until one is pressed.
    std::string Watching;

    void start() override;
    void on_gui() override;

    /// Reads the folder again.
    void Refresh();
};

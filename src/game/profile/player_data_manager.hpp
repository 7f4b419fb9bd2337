#pragma once
// First-run initialisation of the archive and the reset-all button. When it starts it
// clears the nine archive keys once per profile (the "Playerzhanji" marker says it was
// done). The reset-all button deletes every key in the store, after a confirmation when
// a confirmation panel is set, and reloads the shared mirrors so that no save made
// later writes the old values back.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/object.hpp"

namespace zk {
class Button;
}

class PlayerDataManager : public zk::Component {
  public:
    /// The reset-all button.
    zk::Ref<zk::Button> btn;
    /// The loaded first-run marker.
    int num = 0;
    /// Asks "delete everything?"; hidden until `btn` is clicked. Without one a click on
    /// `btn` resets at once.
    zk::Ref<zk::GameObject> confirmPanel;
    /// On the panel: reset, or close the panel.
    zk::Ref<zk::Button> confirmBtn;
    zk::Ref<zk::Button> cancelBtn;

    void start() override;

    /// num = "Playerzhanji".
    void LoadData();
    /// "Playerzhanji" = num.
    void SaveData();
    /// Deletes every key of the store (profile, settings, other packages' keys), then
    /// reloads every shared mirror from the emptied store.
    void ResetAll();
};

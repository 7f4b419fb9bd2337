#pragma once
// Fills a UI element from the language table when the element is created: its Text
// gets the text under UIKey, or, for the five image keys, its Image gets the sprite
// texture/<UIKey>_en (the same sprite in both languages).

#include "engine/core/component.hpp"
#include "game/menus/localization_manager.hpp"

#include <string>
#include <string_view>

class LocalizationUI : public zk::Component {
public:
    /// Key of this element in the language table.
    std::string UIKey;
    /// The run's manager, taken when the element is created.
    LocalizationManager* lomg = nullptr;
    /// The sprite resource loaded for an image key ("texture/number_kill_en"); empty
    /// when the key is not an image key or the resource is missing or not an image.
    std::string thisImage;

    void awake() override;

    /// "af2_0", "Play_Text_Aiming", "Play_Text_Aimed", "number_money", "number_kill".
    static bool IsImageKey(std::string_view key);
};

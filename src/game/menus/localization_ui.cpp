/*
 * Resolves UIKey once, in awake, to a sprite or a text and writes it to the Image or Text on the
 * same object, if there is one. Image keys bypass the language table and are checked against
 * content first. UIKey must therefore be set before awake; changing it or the language later does
 * not refresh the element.
 */
#include "game/menus/localization_ui.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"

#include <stb_image.h>

ZK_REFLECT(LocalizationUI, zk::Component) {
    t.field("UIKey", &LocalizationUI::UIKey).field("thisImage", &LocalizationUI::thisImage);
}

bool LocalizationUI::IsImageKey(std::string_view key) {
    return key == "af2_0" || key == "Play_Text_Aiming" || key == "Play_Text_Aimed" || key == "number_money" ||
           key == "number_kill";
}

namespace {

/// Whether content/<resource>.png exists and decodes as an image.
bool is_sprite(zk::Engine& engine, const std::string& resource) {
    const auto bytes = engine.content().read_text(resource + ".png");
    if (!bytes || bytes->empty()) return false;
    int w = 0, h = 0, channels = 0;
    // Reads the image's header without decoding its pixels, so success means a recognised format
    // and not that the whole picture is intact.
    return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes->data()), static_cast<int>(bytes->size()),
                                 &w, &h, &channels) == 1;
}

} // namespace

void LocalizationUI::awake() {
    lomg = LocalizationManager::GetSingleton();
    if (IsImageKey(UIKey)) {
        // The English sprite in both languages.
        const std::string resource = "texture/" + UIKey + "_en";
        thisImage = engine() && is_sprite(*engine(), resource) ? resource : std::string();
        // Also written when the check failed, so an unusable resource clears the sprite set in
        // content.
        if (auto* image = get_component<zk::Image>()) image->sprite = thisImage;
        return;
    }
    const std::string* found = lomg->GetTextUI(UIKey);
    // A key missing from the table blanks the label, replacing any text set in content.
    if (auto* label = get_component<zk::Text>()) label->text = found ? *found : std::string();
}

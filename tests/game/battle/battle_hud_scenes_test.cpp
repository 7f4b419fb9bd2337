// Every battle scene shows the whole BattleHUD template as its Canvas, and each instance
// is wired to that scene's own objects: the ammunition display, the aim ring and the
// shell-kind switch work the player's main gun, and the pause and game-menu buttons
// call the scene's game manager.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/button.hpp"
#include "game/weapons/change_gun.hpp"
#include "game/weapons/danyao.hpp"
#include "game/weapons/suoquan.hpp"
#include "game/weapons/weapon_controller.hpp"
#include "game/weapons/weapon_launcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

using namespace zk;

namespace {

/// Every object path under `t`, relative to it.
void paths_of(const Transform& t, const std::string& prefix, std::vector<std::string>& out) {
    // Each object is pushed before its children, and `t` itself is left out, so the root's own
    // name never appears in a path. Siblings that share a name produce the same string twice.
    for (const Transform* c : t.children()) {
        const std::string p = prefix + c->game_object().name;
        out.push_back(p);
        // The slash is added only when going down a level: with an empty prefix a child "UI" is
        // stored as "UI", and its child "Ammo" as "UI/Ammo".
        paths_of(*c, p + "/", out);
    }
}

// Gives null both when the path finds no object and when the object lacks a `T`, so a failed check
// on the result can mean either.
template <typename T> T* part(Engine& engine, const std::string& path) {
    GameObject* go = engine.find(path);
    return go ? go->get_component<T>() : nullptr;
}

// The parameter is the name of the scene to load.
class BattleHudScenes : public ::testing::TestWithParam<const char*> {};

TEST_P(BattleHudScenes, CanvasIsTheSharedHudWiredToThePlayersGunAndTheGameManager) {
    Engine engine{EngineConfig{ZOLVEK_SOURCE_DIR "/content", 1, true}};
    // The result converts to true only on failure. The lookups below need the loaded scene, so a
    // failure ends the test here with its text.
    auto error = engine.load_scene_now(GetParam());
    ASSERT_FALSE(error) << error->text();

    GameObject* canvas = engine.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    auto hud = engine.content().find_template("BattleHUD");
    ASSERT_TRUE(std::holds_alternative<const GameObject*>(hud));
    std::vector<std::string> parts;
    // The empty prefix makes the paths relative to the template's root, so they can be looked up
    // directly under the scene's Canvas.
    paths_of(std::get<const GameObject*>(hud)->transform(), "", parts);
    // A missing part does not stop the loop, so one run lists them all. Only paths are compared,
    // and extra objects in the Canvas pass.
    for (const auto& p : parts)
        EXPECT_NE(canvas->transform().find(p), nullptr) << "the HUD's " << p;

    auto* gun = part<WeaponLauncher>(engine, "PlayerTank/Turret/MainGun/Barrel/Muzzle");
    auto* controller = part<WeaponController>(engine, "PlayerTank");
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(controller, nullptr);
    auto* ammo = part<danyao>(engine, "Canvas/UI/Ammo/Reload");
    auto* ring = part<suoquan>(engine, "Canvas/UI/AmmoControls");
    auto* shells = part<changeGun>(engine, "Canvas/UI/ShellButton");
    ASSERT_TRUE(ammo && ring && shells);
    // These compare object identity: another launcher with equal settings would fail.
    EXPECT_EQ(ammo->WeaponLauncher.get(), gun);
    EXPECT_EQ(ring->WeaponLauncher.get(), gun);
    EXPECT_EQ(shells->WeaponLauncher.get(), gun);
    EXPECT_EQ(shells->WeaponController.get(), controller);

    GameObject* manager = engine.find("GameManager");
    ASSERT_NE(manager, nullptr);
    const struct {
        const char* button;
        const char* method;
    } calls[] = {{"Canvas/UI/PauseButton", "Pause"},
                 {"Canvas/GameMenu/ContinueButton", "Continue"},
                 {"Canvas/GameMenu/MenuButton", "BackToMainmenu"}};
    for (const auto& c : calls) {
        auto* button = part<Button>(engine, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        // Exactly one call is required, since a second one would also run on the click. The
        // assertion also guards the index 0 used below.
        ASSERT_EQ(button->on_click_calls.size(), 1u) << c.button;
        EXPECT_EQ(button->on_click_calls[0].target.get(), manager) << c.button;
        EXPECT_EQ(button->on_click_calls[0].method, c.method) << c.button;
    }
}

// Each name becomes a separate test with its own engine. A battle scene is covered only once it is
// listed here.
INSTANTIATE_TEST_SUITE_P(EveryBattle, BattleHudScenes,
                         ::testing::Values("Battlefield", "TargetRange", "zolvek_duikang",
                                           "Annihilation", "Assault"));

} // namespace

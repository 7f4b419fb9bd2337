#pragma once
// A small battle for the damage model's tests: a battle manager whose player controls
// hold the player's tank "Hero", an enemy tank with a weak-spot part (rear) and an
// armour part (front), each on its own child object, a damage-number template, and the
// scenes the battle's end asks for.

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/battle/game_manager.hpp"
#include "game/battle/tank.hpp"
#include "game/battle/tank_controller.hpp"
#include "game/battle/tank_game.hpp"
#include "game/weapons/damage_popup.hpp"
#include "game/weapons/hit_multiplier.hpp"
#include "game/weapons/hit_multiplier2.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/tank_is_dead.hpp"
#include "game/weapons/warfactory.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Counts the "OnDead" messages its object receives.
class DeathTally : public zk::Component {
  public:
    int deaths = 0;
    void OnDead() { ++deaths; }
};

class DamageModelTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 1.0f / 100;

    void SetUp() override {
        zk::set_console_log(false);
        zk::Screen::set_size(1280, 720);
        engine.on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Log) lines.push_back(e.text);
            if (e.kind == zk::EngineEvent::Kind::Scene) scenes.push_back(e.text);
        };
        TankGame::PlayerScore = TankGame::Money = 0;
        TankIsDead::killed = false;
        Warfactory::tongguan = 0;
        WeaponSystem::Pool = nullptr;
        // Battle scenes always have a UI; the drawing pass is recorded there.
        engine.subsystem<zk::UiSystem>();

        popup = &engine.create_object("Popup");
        popup->add_component<DamagePopup>();
        popup->set_active(false);

        player = &engine.create_object("Hero").add_component<Tank>();
        auto& manager = engine.create_object("Manager").add_component<GameManager>();
        controls = &engine.create_object("Controls").add_component<TankController>();
        controls->TargetTank = player;
        manager.TankControl = controls;
        TankGame::TankGameManager = &manager;

        enemy_go = &engine.create_object("Enemy");
        enemy_go->transform().set_position({10, 0, 20});
        enemy = &enemy_go->add_component<Tank>();
        enemy->damageObject = popup;
        deaths = &enemy_go->add_component<DeathTally>();
        weak = &part("EngineDeck", {0, 1, -2}).add_component<HitMultiplier>();
        armour = &part("Glacis", {0, 0.5f, 3}).add_component<HitMultiplier2>();
        for (HitZone* z : {static_cast<HitZone*>(weak), static_cast<HitZone*>(armour)}) {
            z->damageObject = popup;
            z->XianshiTime = 0.5f;
            z->Weakness = "weak_cn";
            z->Weakness_en = "weak_en";
        }
        stranger = &engine.create_object("Stranger");
        engine.tick(kDt);
    }

    void TearDown() override {
        TankGame::TankGameManager = nullptr;
        TankGame::PlayerScore = TankGame::Money = 0;
        TankIsDead::killed = false;
        Warfactory::tongguan = 0;
    }

    zk::GameObject& part(const std::string& name, zk::Vec3 local) {
        auto& go = engine.create_object(name);
        go.transform().set_parent(&enemy_go->transform(), false);
        go.transform().set_local_position(local);
        return go;
    }

    void run(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kDt)
            engine.tick(kDt);
    }

    /// The damage numbers spawned so far (every copy of the template).
    std::vector<DamagePopup*> popups() const {
        std::vector<DamagePopup*> out;
        for (const auto& go : engine.objects())
            if (go.get() != popup)
                if (auto* p = go->get_component<DamagePopup>()) out.push_back(p);
        return out;
    }

    /// The calls the last drawing pass recorded from `source` ("object/Component").
    std::vector<zk::DrawCall> drawn_by(const std::string& source) {
        std::vector<zk::DrawCall> out;
        for (const zk::DrawCall& c : engine.subsystem<zk::UiSystem>().gui_draw_list().calls)
            if (c.source == source) out.push_back(c);
        return out;
    }

    /// The scene table is read when the engine is made, so it is written first.
    static const std::filesystem::path& with_scenes(const zk::test::TempContent& c) {
        c.write("scenes/scenes.json", R"({"scenes": [{"name": "Battle", "file": "empty.json"},
            {"name": "Gameover", "file": "empty.json"}, {"name": "gameover_shibai", "file": "empty.json"}]})");
        c.write("scenes/empty.json", R"({"objects": []})");
        return c.dir();
    }

    zk::test::TempContent content;
    zk::Engine engine{zk::EngineConfig{with_scenes(content), 1, true}};
    std::vector<std::string> lines, scenes;
    zk::GameObject* popup = nullptr;
    Tank* player = nullptr;
    TankController* controls = nullptr;
    zk::GameObject* enemy_go = nullptr;
    Tank* enemy = nullptr;
    DeathTally* deaths = nullptr;
    HitMultiplier* weak = nullptr;
    HitMultiplier2* armour = nullptr;
    zk::GameObject* stranger = nullptr;
};

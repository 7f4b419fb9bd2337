#pragma once
// A small battle fixture for the mode rules: an empty scene "Battle" in a throwaway
// content folder whose table also holds the result scenes, so a rule's scene request
// is seen as a load with its game time.

#include "engine/core/engine.hpp"
#include "support/temp_content.hpp"

#include <memory>
#include <string>
#include <vector>

namespace zk_test {

class RulesFixture {
  public:
    static constexpr float kDt = 1.0f / 60;

    RulesFixture() { fresh(); }

    /// A new engine on the empty battle scene (each case of a table starts here).
    void fresh() {
        zk::set_console_log(false);
        loads.clear();
        engine.reset();
        content.write("scenes/scenes.json", R"({"scenes": [{"name": "Battle", "file": "empty.json"},
            {"name": "Gameover", "file": "empty.json"}, {"name": "GameOver", "file": "empty.json"},
            {"name": "gameover_shibai", "file": "empty.json"}]})");
        content.write("scenes/empty.json", R"({"objects": []})");
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{content.dir()});
        engine->load_scene_now("Battle");
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene) loads.push_back({e.text, e.time});
        };
    }

    zk::GameObject& object(const std::string& name, zk::GameObject* parent = nullptr) {
        zk::GameObject& go = engine->create_object(name);
        if (parent) go.transform().set_parent(&parent->transform(), false);
        return go;
    }
    void tick(float dt = kDt) { engine->tick(dt); }
    void run(float seconds, float dt = kDt) {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            engine->tick(dt);
    }
    /// The first scene requested, or "" when none was.
    std::string first_load() const { return loads.empty() ? "" : loads.front().name; }

    struct Load {
        std::string name;
        double time;
    };
    zk::test::TempContent content;
    std::unique_ptr<zk::Engine> engine;
    std::vector<Load> loads;
};

} // namespace zk_test

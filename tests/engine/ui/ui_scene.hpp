#pragma once
// A tiny UI scene for tests: an 800x600 screen and a root canvas laid out for it (one
// canvas unit = one pixel), plus a helper to place widgets on it.

#include "engine/core/engine.hpp"
#include "engine/render/screen.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

namespace zk::test {

class UiScene {
public:
    explicit UiScene(int width = 800, int height = 600) {
        Screen::set_size(width, height);
        canvas_ = &engine.create_object("Canvas");
        canvas_->add_component<RectTransform>();
        canvas_->add_component<Canvas>();
        canvas_->add_component<CanvasScaler>().reference_resolution = {static_cast<float>(width),
                                                                       static_cast<float>(height)};
    }
    ~UiScene() { Screen::set_size(1280, 720); }
    UiScene(const UiScene&) = delete;
    UiScene& operator=(const UiScene&) = delete;

    /// A widget rectangle centred at `center` (canvas units from the parent's centre).
    GameObject& widget(const std::string& name, Vec2 center, Vec2 size, GameObject* parent = nullptr) {
        GameObject& go = engine.create_object(name);
        go.transform().set_parent(&(parent ? *parent : *canvas_).transform(), false);
        auto& r = go.add_component<RectTransform>();
        r.anchored_position = center;
        r.size_delta = size;
        return go;
    }
    GameObject& canvas() { return *canvas_; }
    UiSystem& ui() { return engine.subsystem<UiSystem>(); }
    void frame() { engine.tick(1.0f / 60); }

    Engine engine{EngineConfig{}};

private:
    GameObject* canvas_ = nullptr;
};

} // namespace zk::test

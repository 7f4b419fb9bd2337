#include "engine/ui/menu_navigation.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk {

ZK_REFLECT(MenuNavigation, Component) {
    t.field("selected", &MenuNavigation::selected).field("first", &MenuNavigation::first);
    t.field("whole_scene", &MenuNavigation::whole_scene).field("cancel", &MenuNavigation::cancel);
}

namespace {
unsigned long long next_order = 0;

Rect rect_of(const Button& b) {
    const auto* r = b.game_object().get_component<RectTransform>();
    return r ? r->screen_rect() : Rect{};
}
} // namespace

void MenuNavigation::on_enable() {
    order_ = ++next_order;
    select_on_top_ = false;
    for (const MenuNavigation* n : engine()->find_objects_of_type<MenuNavigation>())
        if (n != this && n->selected) select_on_top_ = true;
}

void MenuNavigation::on_disable() { select(nullptr); }

bool MenuNavigation::on_top() const {
    if (!is_active_and_enabled()) return false;
    for (const MenuNavigation* n : engine()->find_objects_of_type<MenuNavigation>())
        if (n != this && n->is_active_and_enabled() && n->order_ > order_) return false;
    return true;
}

bool MenuNavigation::CancelOnTop(const Engine& engine) {
    for (const MenuNavigation* n : engine.find_objects_of_type<MenuNavigation>())
        if (n->on_top()) {
            const Button* c = n->cancel.get();
            return c && c->is_active_and_enabled();
        }
    return false;
}

std::vector<Button*> MenuNavigation::buttons() const {
    std::vector<Button*> out;
    const std::vector<Button*> all = whole_scene ? engine()->find_objects_of_type<Button>()
                                                 : game_object().get_components_in_children<Button>();
    for (Button* b : all) {
        if (!b->is_active_and_enabled() || !b->interactable) continue;
        const auto* r = b->game_object().get_component<RectTransform>();
        const Canvas* c = r ? r->canvas() : nullptr;
        if (c && !c->world_space()) out.push_back(b);
    }
    // Screen y grows upward: the top row has the largest y. Rows are told apart by half a
    // button's height so buttons laid out side by side with small offsets share a row.
    std::stable_sort(out.begin(), out.end(), [](Button* a, Button* b) {
        const Rect ra = rect_of(*a), rb = rect_of(*b);
        const float ta = ra.y + ra.height, tb = rb.y + rb.height;
        const float tolerance = std::min(ra.height, rb.height) / 2;
        if (std::abs(ta - tb) > tolerance) return ta > tb;
        return ra.x < rb.x;
    });
    return out;
}

void MenuNavigation::select(Button* b) {
    if (Button* old = selected.get()) old->nav_selected = false;
    selected = b;
    if (b) b->nav_selected = true;
}

void MenuNavigation::move(int dx, int dy, int step) {
    const std::vector<Button*> list = buttons();
    if (list.empty()) return select(nullptr);
    Button* current = selected.get();
    const auto it = current ? std::find(list.begin(), list.end(), current) : list.end();
    if (it == list.end()) {
        // The first key press only shows where the selection is.
        Button* f = first.get();
        select(f && std::find(list.begin(), list.end(), f) != list.end() ? f : list.front());
        return;
    }
    if (step != 0) {
        const auto n = static_cast<long>(list.size());
        const long i = ((it - list.begin()) + step % n + n) % n;
        return select(list[static_cast<size_t>(i)]);
    }
    // The nearest button whose centre lies in the direction asked, off-axis distance
    // weighing double so a button straight ahead wins over a closer one to the side.
    const Vec2 from = rect_of(*current).center();
    const Vec2 dir(static_cast<float>(dx), static_cast<float>(dy));
    Button* best = nullptr;
    float best_score = std::numeric_limits<float>::max();
    for (Button* b : list) {
        if (b == current) continue;
        const Vec2 d = rect_of(*b).center() - from;
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        const float score = along + 2 * across;
        if (score < best_score) best_score = score, best = b;
    }
    if (best) select(best);
}

void MenuNavigation::activate() {
    Button* b = selected.get();
    if (b && b->is_active_and_enabled()) b->click();
}

void MenuNavigation::update() {
    // A selection that was hidden (its panel closed) is dropped.
    if (Button* b = selected.get(); b && !b->is_active_and_enabled()) select(nullptr);
    const bool top = on_top();
    // Only the navigator that takes the keys shows its selection.
    if (Button* b = selected.get()) b->nav_selected = top;
    if (!top) return;
    if (select_on_top_ && !selected) {
        select_on_top_ = false;
        move(0, 0); // the first button (or `first`)
        return;
    }
    select_on_top_ = false;
    const Input& in = engine()->input;
    const auto down = [&in](const char* a, const char* b) { return in.get_key_down(a) || in.get_key_down(b); };
    if (down("UpArrow", "GamepadDPadUp")) move(0, 1);
    else if (down("DownArrow", "GamepadDPadDown")) move(0, -1);
    else if (down("LeftArrow", "GamepadDPadLeft")) move(-1, 0);
    else if (down("RightArrow", "GamepadDPadRight")) move(1, 0);
    else if (in.get_key_down("Tab")) move(0, 0, in.get_key("LeftShift") || in.get_key("RightShift") ? -1 : 1);
    else if (down("Return", "GamepadA")) activate();
    // On the release, so that whatever else Escape does, judged when it went down, saw
    // the panel still open.
    if (in.get_key_up("Escape"))
        if (Button* c = cancel.get(); c && c->is_active_and_enabled()) c->click();
}

} // namespace zk

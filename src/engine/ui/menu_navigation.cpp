#include "engine/ui/menu_navigation.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/reading_order.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zk {

ZK_REFLECT(MenuNavigation, Component) {
    t.field("selected", &MenuNavigation::selected).field("first", &MenuNavigation::first);
    t.field("whole_scene", &MenuNavigation::whole_scene).field("cancel", &MenuNavigation::cancel);
    t.field("gui_buttons", &MenuNavigation::gui_buttons).field("gui_selected", &MenuNavigation::gui_selected);
    t.field("gui_cancel", &MenuNavigation::gui_cancel);
}

namespace {
unsigned long long next_order = 0;

/// From `current` (an index into `rects`, in reading order, y up): the next or previous
/// one in reading order for a `step`, else the nearest whose centre lies in the direction
/// (`dx`, `dy`), off-axis distance weighing double so a rectangle straight ahead wins over
/// a closer one to the side. Those within 45 degrees of the direction come first (Right
/// on a row's left button goes to its right one, not to a button just right of it in the
/// row above). -1 when there is none that way.
long target_from(const std::vector<Rect>& rects, long current, int dx, int dy, int step) {
    const auto n = static_cast<long>(rects.size());
    if (step != 0) return (current + step % n + n) % n;
    const Vec2 from = rects[static_cast<size_t>(current)].center();
    const Vec2 dir(static_cast<float>(dx), static_cast<float>(dy));
    long best = -1;
    bool best_in_cone = false;
    float best_score = std::numeric_limits<float>::max();
    for (long i = 0; i < n; ++i) {
        if (i == current) continue;
        const Vec2 d = rects[static_cast<size_t>(i)].center() - from;
        const float along = d.x * dir.x + d.y * dir.y;
        if (along <= 1) continue;
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        const float score = along + 2 * across;
        const bool in_cone = across <= along;
        if (in_cone != best_in_cone ? in_cone : score < best_score) best_score = score, best = i, best_in_cone = in_cone;
    }
    return best;
}
} // namespace

void MenuNavigation::on_enable() {
    order_ = ++next_order;
    select_on_top_ = false;
    for (const MenuNavigation* n : engine()->find_objects_of_type<MenuNavigation>())
        if (n != this && (n->selected || !n->gui_selected.empty())) select_on_top_ = true;
}

void MenuNavigation::on_disable() {
    select(nullptr);
    gui_selected.clear();
}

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
            return (c && c->is_active_and_enabled()) || !n->gui_cancel_drawn().empty();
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
    std::stable_sort(out.begin(), out.end(), [](Button* a, Button* b) { return reads_before(screen_rect_of(*a), screen_rect_of(*b)); });
    return out;
}

void MenuNavigation::select(Button* b) {
    if (Button* old = selected.get()) old->nav_selected = false;
    selected = b;
    if (b) b->nav_selected = true;
}

std::vector<MenuNavigation::Target> MenuNavigation::targets() const {
    std::vector<Target> out;
    for (Button* b : buttons()) out.push_back({screen_rect_of(*b), b, {}});
    if (gui_buttons)
        if (const UiSystem* ui = engine()->find_subsystem<UiSystem>()) {
            const auto height = static_cast<float>(ui->gui_draw_list().screen_height);
            for (const UiSystem::GuiButton& b : ui->gui_buttons()) {
                // A label drawn twice is one button to the keys (a click by label takes the first).
                if (std::any_of(out.begin(), out.end(), [&](const Target& t) { return !t.button && t.label == b.label; }))
                    continue;
                // Top-left pixels to pixels from the bottom left, as the widgets' rectangles are.
                out.push_back({Rect{b.rect.x, height - (b.rect.y + b.rect.height), b.rect.width, b.rect.height}, nullptr, b.label});
            }
        }
    std::stable_sort(out.begin(), out.end(), [](const Target& a, const Target& b) { return reads_before(a.rect, b.rect); });
    return out;
}

void MenuNavigation::choose(const Target* t) {
    select(t ? t->button : nullptr);
    gui_selected = t && !t->button ? t->label : std::string();
}

void MenuNavigation::move(int dx, int dy, int step) {
    const std::vector<Target> list = targets();
    if (list.empty()) return choose(nullptr);
    long at = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].button ? list[i].button == selected.get() : !gui_selected.empty() && list[i].label == gui_selected)
            at = static_cast<long>(i);
    if (at < 0) {
        // The first key press only shows where the selection is.
        Button* f = first.get();
        const auto it = std::find_if(list.begin(), list.end(), [f](const Target& t) { return f && t.button == f; });
        return choose(it != list.end() ? &*it : &list.front());
    }
    std::vector<Rect> rects;
    for (const Target& t : list) rects.push_back(t.rect);
    if (const long to = target_from(rects, at, dx, dy, step); to >= 0) choose(&list[static_cast<size_t>(to)]);
}

std::vector<std::string> MenuNavigation::gui_labels() const {
    std::vector<std::string> out;
    for (const Target& t : targets())
        if (!t.button) out.push_back(t.label);
    return out;
}

std::string MenuNavigation::gui_cancel_drawn() const {
    const UiSystem* ui = engine()->find_subsystem<UiSystem>();
    if (!ui || !gui_buttons) return {};
    for (const std::string& label : gui_cancel)
        if (ui->gui_label_drawn(label)) return label;
    return {};
}

void MenuNavigation::activate() {
    if (Button* b = selected.get(); b && b->is_active_and_enabled()) return b->click();
    UiSystem* ui = engine()->find_subsystem<UiSystem>();
    if (ui && !gui_selected.empty() && ui->gui_label_drawn(gui_selected)) ui->script_gui_click(gui_selected);
}

bool MenuNavigation::read_keys(int& dx, int& dy, int& step, bool& click) const {
    const Input& in = engine()->input;
    const auto down = [&in](const char* a, const char* b) { return in.get_key_down(a) || in.get_key_down(b); };
    dx = dy = step = 0;
    click = false;
    if (down("UpArrow", "GamepadDPadUp")) dy = 1;
    else if (down("DownArrow", "GamepadDPadDown")) dy = -1;
    else if (down("LeftArrow", "GamepadDPadLeft")) dx = -1;
    else if (down("RightArrow", "GamepadDPadRight")) dx = 1;
    else if (in.get_key_down("Tab")) step = in.get_key("LeftShift") || in.get_key("RightShift") ? -1 : 1;
    else if (down("Return", "GamepadA")) click = true;
    else return false;
    return true;
}

void MenuNavigation::update() {
    UiSystem* ui = gui_buttons ? &engine()->subsystem<UiSystem>() : nullptr;
    // A selection that was hidden (its panel closed, another page drawn) is dropped.
    if (Button* b = selected.get(); b && !b->is_active_and_enabled()) select(nullptr);
    if (!gui_selected.empty() && !(ui && ui->gui_label_drawn(gui_selected))) gui_selected.clear();
    const bool top = on_top();
    if (engine()->input.get_key_down("Escape")) escape_on_top_ = top;
    // Only the navigator that takes the keys shows its selection.
    if (Button* b = selected.get()) b->nav_selected = top;
    if (!top) return;
    const bool none = !selected && gui_selected.empty();
    if (select_on_top_ && none && !targets().empty()) {
        select_on_top_ = false;
        move(0, 0); // the first button (or `first`)
    } else {
        select_on_top_ = false;
        int dx, dy, step;
        bool click;
        if (read_keys(dx, dy, step, click)) {
            if (click) activate();
            else move(dx, dy, step);
        }
        // On the release, so that whatever else Escape does, judged when it went down, saw
        // the panel still open.
        if (escape_released()) {
            if (Button* c = cancel.get(); c && c->is_active_and_enabled()) c->click();
            else if (const std::string label = gui_cancel_drawn(); !label.empty()) ui->script_gui_click(label);
        }
    }
    if (ui && !gui_selected.empty()) ui->set_gui_selection(gui_selected);
}

bool MenuNavigation::escape_released() {
    // Only a press that went down while this navigator took the keys: the release of an
    // Escape that closed a panel on top, or that left the screen before, goes no further.
    if (!engine()->input.get_key_up("Escape")) return false;
    const bool mine = escape_on_top_;
    escape_on_top_ = false;
    return mine;
}

} // namespace zk

#include "engine/ui/ui_system.hpp"

#include "engine/core/reflection.hpp"
#include "engine/sim/value_path.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/joystick.hpp"
#include "engine/ui/reading_order.hpp"
#include "engine/ui/rect_transform.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace zk {

// Gives a widget component what it relies on: the UiSystem, whose returned reference is dropped
// because only its presence matters here, and a RectTransform if the object has none. Without an
// engine it does nothing, and repeated calls add no second rectangle.
void ensure_widget(Component& widget) {
    Engine* e = widget.engine();
    if (!e) return;
    e->subsystem<UiSystem>();
    if (!widget.get_component<RectTransform>()) widget.game_object().add_component<RectTransform>();
}

namespace {

/// The frame round the button keyboard or pad navigation has selected.
constexpr Color kNavigationFrameColor{1, 0.85f, 0.3f, 1};

/// The four edges of that frame, 3 units wide, just outside `r`: top, bottom, left, right.
std::array<Rect, 4> navigation_frame_edges(const Rect& r) {
    const float w = 3;
    return {Rect{r.x - w, r.y - w, r.width + 2 * w, w}, Rect{r.x - w, r.y + r.height, r.width + 2 * w, w},
            Rect{r.x - w, r.y, w, r.height}, Rect{r.x + r.width, r.y, w, r.height}};
}

/// The live entries of a registry, dropping those gone or switched off.
template <class T> std::vector<T*> live_entries(std::vector<Ref<T>>& list) {
    // A disabled entry leaves the list for good, so a component must be added again once it is
    // enabled. If it is added again before a pruning, the list holds it twice and `seen` keeps the
    // first.
    std::vector<T*> out;
    std::vector<Ref<T>> kept;
    // A set for the repeat check: a battle has a canvas per tank, so a scan of `out` would
    // make this grow with the square of the tank count.
    std::unordered_set<const T*> seen;
    for (auto& r : list)
        if (T* t = r.get(); t && t->is_active_and_enabled() && seen.insert(t).second) {
            out.push_back(t);
            kept.push_back(r);
        }
    list = std::move(kept);
    return out;
}

bool alive(const Component* c) { return c && c->is_active_and_enabled(); }

/// Whether pointers stop at this object: a graphic that is a hit target, or anything
/// that handles pointer events.
bool takes_pointers(const GameObject& go) {
    for (const auto& c : go.components()) {
        if (!alive(c.get())) continue;
        // A graphic is judged by raycast_target alone, even if its class also implements a
        // handler. With the flag off it is skipped, but another component on the object can still
        // make it stop pointers.
        if (auto* g = dynamic_cast<const Graphic*>(c.get())) {
            if (g->raycast_target) return true;
            continue;
        }
        const Component* p = c.get();
        if (dynamic_cast<const PointerDownHandler*>(p) || dynamic_cast<const PointerUpHandler*>(p) ||
            dynamic_cast<const PointerClickHandler*>(p) || dynamic_cast<const DragHandler*>(p) ||
            dynamic_cast<const PointerEnterHandler*>(p) || dynamic_cast<const PointerExitHandler*>(p))
            return true;
    }
    return false;
}

// Only enabled components count, so handler_above climbs past an object whose handler is switched
// off.
template <class H> bool has_handler(const GameObject& go) {
    for (const auto& c : go.components())
        if (alive(c.get()) && dynamic_cast<const H*>(c.get())) return true;
    return false;
}

/// The object, from `go` up through its parents, that handles H.
template <class H> GameObject* handler_above(GameObject* go) {
    // Starts at `go` itself, so a press on a label that handles nothing reaches the button around
    // it. The climb also passes through objects without a RectTransform. A null `go` gives null.
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (has_handler<H>(t->game_object())) return &t->game_object();
    return nullptr;
}

/// Delivers an event to every component of `go` implementing H.
template <class H, class F> void execute(GameObject* go, F&& f) {
    // Targets are gathered as Refs before the first call, because a handler may add or remove
    // components and disturb the list being walked. Each is checked again just before its turn, so
    // one switched off by an earlier handler gets nothing.
    if (!go || go->destroyed()) return;
    std::vector<Ref<Component>> targets;
    for (const auto& c : go->components())
        if (dynamic_cast<H*>(c.get())) targets.emplace_back(c.get());
    for (auto& r : targets)
        if (Component* c = r.get(); alive(c)) f(*dynamic_cast<H*>(c));
}

// Innermost first: the object itself, then those of its ancestors that are widgets. Refs are used
// because set_hover stores the chain in the pointer's state, and an object may be gone by the next
// comparison.
std::vector<Ref<GameObject>> chain_of(GameObject* go) {
    std::vector<Ref<GameObject>> chain;
    for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
        if (t->game_object().get_component<RectTransform>()) chain.emplace_back(&t->game_object());
    return chain;
}

bool in_chain(const std::vector<Ref<GameObject>>& chain, const GameObject* go) {
    return std::any_of(chain.begin(), chain.end(), [go](const Ref<GameObject>& r) { return r.get() == go; });
}

// All pointers share one map, so the ids must not overlap: the mouse is -1, fingers have ids from
// 0 up, and script pointers count down from -2.
constexpr int kMousePointer = -1;

} // namespace

UiSystem::UiSystem(Engine& engine) : engine_(engine) {}

void UiSystem::add_canvas(Canvas& c) { canvases_.emplace_back(&c); }
void UiSystem::add_touch_pad(TouchPad& p) { touch_pads_.emplace_back(&p); }
void UiSystem::add_gui_text(GuiText& t) { gui_texts_.emplace_back(&t); }

std::vector<Canvas*> UiSystem::root_canvases() const {
    std::vector<Canvas*> roots;
    for (const CanvasWidgets* g : groups_in_order(false)) roots.push_back(g->canvas);
    return roots;
}

// ---------------------------------------------------------------------------
// The widget list. Finding the widgets (root canvases, active objects with rectangles,
// touch-only controls, the drawers among their components) takes a walk of the
// hierarchy and type tests per component; it is kept until the hierarchy changes. What
// moves every frame (positions, sizes, colours, texts, the world panels' depth) is read
// afresh each frame.

void UiSystem::collect_entries(GameObject& go, int parent, bool touch) const {
    if (!go.active_in_hierarchy()) return;
    auto* rect = go.get_component<RectTransform>();
    if (!rect) return; // not a widget: nothing under it is laid out either
    // A touch control is neither drawn nor hit until touch input has been seen.
    if (!touch)
        if (auto* only = go.get_component<TouchOnly>(); only && only->enabled()) return;
    WidgetEntry e;
    e.rect = rect;
    e.parent = parent;
    e.button = go.get_component<Button>();
    for (const auto& c : go.components())
        if (auto* d = dynamic_cast<WidgetDrawer*>(c.get()))
            e.drawers.push_back({c.get(), d, dynamic_cast<Image*>(c.get()) != nullptr});
    const int self = static_cast<int>(entries_.size());
    entries_.push_back(std::move(e));
    for (Transform* child : go.transform().children()) collect_entries(child->game_object(), self, touch);
    if (auto* modal = go.get_component<ModalPanel>(); modal && modal->enabled())
        collected_modals_.emplace_back(static_cast<size_t>(self), entries_.size());
}

void UiSystem::refresh_widget_cache() const {
    const bool touch = touch_in_use();
    if (cached_version_ == engine_.widget_version() && cached_touch_ == touch) return;
    entries_.clear();
    groups_.clear();
    for (Canvas* c : live_entries(canvases_)) {
        if (!c->is_root()) continue;
        CanvasWidgets g;
        g.canvas = c;
        g.begin = entries_.size();
        collected_modals_.clear();
        collect_entries(c->game_object(), -1, touch);
        g.end = entries_.size();
        g.modals = std::move(collected_modals_);
        collected_modals_.clear();
        groups_.push_back(g);
    }
    // Taken after the walk: the walk itself changes nothing, so the list holds until the
    // next change.
    cached_version_ = engine_.widget_version();
    cached_touch_ = touch;
}

std::vector<const UiSystem::CanvasWidgets*> UiSystem::groups_in_order(bool pointers_only) const {
    refresh_widget_cache();
    std::vector<const CanvasWidgets*> out;
    for (const CanvasWidgets& g : groups_)
        if (!pointers_only || !g.canvas->world_space()) out.push_back(&g);
    // Sorting order is a plain field (content, the harness): read at every use.
    std::stable_sort(out.begin(), out.end(), [](const CanvasWidgets* a, const CanvasWidgets* b) {
        return a->canvas->sorting_order < b->canvas->sorting_order;
    });
    return out;
}

// ---------------------------------------------------------------------------
// Lookups

GameObject* UiSystem::find_widget(const std::string& name) const {
    GameObject* go = engine_.find(name);
    return go && go->active_in_hierarchy() && go->get_component<RectTransform>() ? go : nullptr;
}

GameObject* UiSystem::hit_test(const Vec2& screen_point) const {
    // The screen canvases' widgets, topmost (drawn last) first: the shown menu panels,
    // then the canvases without one (the rest of a canvas under a menu panel takes none).
    const auto groups = groups_in_order(true);
    auto hit = [&](size_t i) {
        RectTransform* r = entries_[i].rect;
        return takes_pointers(r->game_object()) && r->contains_screen_point(screen_point);
    };
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        for (size_t i = (*g)->end; i-- > (*g)->begin;)
            if ((*g)->in_modal(i) && hit(i)) return &entries_[i].rect->game_object();
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        if ((*g)->modals.empty())
            for (size_t i = (*g)->end; i-- > (*g)->begin;)
                if (hit(i)) return &entries_[i].rect->game_object();
    return nullptr;
}

bool UiSystem::modal_shown() const {
    const auto groups = groups_in_order(true);
    return std::any_of(groups.begin(), groups.end(), [](const CanvasWidgets* g) { return !g->modals.empty(); });
}

InputField* UiSystem::focused_field() const { return focused_.get(); }
void UiSystem::set_focus(InputField* field) { focused_ = field; }

void UiSystem::text_input(const std::string& typed) {
    if (InputField* f = focused_.get(); f && f->interactable) f->append(typed);
}
void UiSystem::text_backspace() {
    if (InputField* f = focused_.get(); f && f->interactable) f->backspace();
}
void UiSystem::text_submit() {
    InputField* f = focused_.get();
    if (!f) return;
    f->submit();
    if (Button* b = f->submit_button.get(); b && b->is_active_and_enabled() && b->interactable) b->click();
}

void UiSystem::text_tab(bool backwards) {
    std::vector<InputField*> fields;
    for (InputField* f : engine_.find_objects_of_type<InputField>())
        if (f->is_active_and_enabled() && f->interactable) fields.push_back(f);
    if (fields.empty()) return;
    std::stable_sort(fields.begin(), fields.end(), [](const InputField* a, const InputField* b) {
        return reads_before(screen_rect_of(*a), screen_rect_of(*b));
    });
    const auto n = static_cast<long>(fields.size());
    const auto at = std::find(fields.begin(), fields.end(), focused_.get());
    long next = backwards ? n - 1 : 0;
    if (at != fields.end()) next = ((at - fields.begin()) + (backwards ? n - 1 : 1)) % n;
    if (InputField* f = focused_.get(); f && f != fields[static_cast<size_t>(next)]) f->submit();
    set_focus(fields[static_cast<size_t>(next)]);
}

// ---------------------------------------------------------------------------
// Pointers

PointerEvent UiSystem::event_of(const PointerState& p, const Vec2& delta) const {
    PointerEvent e;
    e.pointer_id = p.id;
    e.position = p.position;
    e.delta = delta;
    e.press_position = p.press_position;
    e.dragging = p.dragging;
    return e;
}

// Only the difference between the old and new chains gets events. Going from button A to button B
// in one panel sends an exit to A and an enter to B, and the panel hears nothing. Exits run
// innermost first, enters outermost first. A null hit gives an empty chain, so everything still
// hovered gets its exit.
void UiSystem::set_hover(PointerState& p, GameObject* hit) {
    auto next = chain_of(hit);
    const PointerEvent e = event_of(p);
    for (auto& old : p.hovered)
        if (GameObject* go = old.get(); go && !in_chain(next, go))
            execute<PointerExitHandler>(go, [&](PointerExitHandler& h) { h.on_pointer_exit(e); });
    for (auto it = next.rbegin(); it != next.rend(); ++it)
        if (GameObject* go = it->get(); go && !in_chain(p.hovered, go))
            execute<PointerEnterHandler>(go, [&](PointerEnterHandler& h) { h.on_pointer_enter(e); });
    p.hovered = std::move(next);
}

// The caller must set p.position first, since it becomes the press position. Down, click and drag
// handlers are looked up separately and may be different objects: for a button in a draggable
// list, `click` can be the button and `drag` the list. `press` falls back to the click handler
// when nothing handles down.
void UiSystem::press(PointerState& p, GameObject* hit) {
    p.down = true;
    p.dragging = false;
    p.eligible_for_click = true;
    p.press_position = p.position;
    const PointerEvent e = event_of(p);
    GameObject* target = handler_above<PointerDownHandler>(hit);
    if (target) execute<PointerDownHandler>(target, [&](PointerDownHandler& h) { h.on_pointer_down(e); });
    GameObject* click = handler_above<PointerClickHandler>(hit);
    p.press = target ? target : click;
    p.click = click;
    p.drag = handler_above<DragHandler>(hit);
}

// A drag begins at the first non-zero movement, with no minimum distance. The position is updated
// even while nothing is pressed, so the next delta starts from there: (10, 10) to (14, 10) gives
// (4, 0).
void UiSystem::move(PointerState& p, const Vec2& pos) {
    const Vec2 delta = pos - p.position;
    p.position = pos;
    if (!p.down || (delta.x == 0 && delta.y == 0)) return;
    GameObject* drag = p.drag.get();
    if (!drag) return;
    if (!p.dragging) {
        p.dragging = true;
        const PointerEvent e = event_of(p, delta);
        execute<DragHandler>(drag, [&](DragHandler& h) { h.on_begin_drag(e); });
        // A drag taken by something other than the pressed object cancels its press.
        if (p.press.get() != drag) {
            if (GameObject* pressed = p.press.get())
                execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.on_pointer_up(e); });
            // With `press` cleared, release() sends no second on_pointer_up, and without
            // eligibility it sends no click. When the pressed object is itself the drag handler,
            // neither is touched and a click can still follow the drag.
            p.press = nullptr;
            p.eligible_for_click = false;
        }
    }
    const PointerEvent e = event_of(p, delta);
    execute<DragHandler>(drag, [&](DragHandler& h) { h.on_drag(e); });
}

// Sends up, then click, then end of drag, and clears the state only afterwards because each step
// reads it. `hovered` is left as it is; the caller decides whether exits follow.
void UiSystem::release(PointerState& p, GameObject* hit) {
    const PointerEvent e = event_of(p);
    GameObject* pressed = p.press.get();
    if (pressed) execute<PointerUpHandler>(pressed, [&](PointerUpHandler& h) { h.on_pointer_up(e); });
    GameObject* click_now = handler_above<PointerClickHandler>(hit);
    // The click handler under the pointer now must be one found at the press. The second
    // comparison serves a child that handles down inside a parent that handles clicks: `press` is
    // then the child, and only p.click matches the parent.
    if (p.eligible_for_click && click_now && (click_now == pressed || click_now == p.click.get()))
        execute<PointerClickHandler>(click_now, [&](PointerClickHandler& h) { h.on_pointer_click(e); });
    if (p.dragging)
        if (GameObject* drag = p.drag.get())
            execute<DragHandler>(drag, [&](DragHandler& h) { h.on_end_drag(e); });
    p.down = p.dragging = p.eligible_for_click = false;
    p.press = p.drag = p.click = nullptr;
}

void UiSystem::pointer_at(PointerState& p, const Vec2& pos, bool hover) {
    move(p, pos);
    if (hover) set_hover(p, hit_test(pos));
}

void UiSystem::before_update(Engine& engine) {
    const Input& in = engine.input;
    const auto pads = live_entries(touch_pads_);
    for (TouchPad* pad : pads) pad->value = Vec2(0);

    // The mouse: hover every frame, left button presses. A release is taken where the
    // pointer is now, before any movement counts as a drag.
    {
        auto [it, fresh] = pointers_.try_emplace(kMousePointer);
        PointerState& m = it->second;
        m.id = kMousePointer;
        const Vec2 pos = in.mouse_position();
        if (fresh) m.position = pos;
        // A captured cursor (mouse look) is no pointer: its button is the trigger.
        const bool captured = in.cursor_locked;
        if (m.down && (!in.get_mouse_button(0) || captured)) {
            m.position = pos;
            GameObject* hit = hit_test(pos);
            set_hover(m, hit);
            release(m, hit);
        } else if (!m.down && in.get_mouse_button_down(0) && !captured) {
            m.position = pos;
            GameObject* hit = hit_test(pos);
            set_hover(m, hit);
            press(m, hit);
        } else {
            pointer_at(m, pos, true);
        }
    }

    // Touches: a finger enters and presses where it begins and leaves where it ends.
    std::set<int> seen;
    for (const Touch& t : in.touches()) {
        if (t.from_mouse) continue;
        const int id = t.finger_id;
        seen.insert(id);
        auto [it, fresh] = pointers_.try_emplace(id);
        PointerState& p = it->second;
        p.id = id;
        const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        if (fresh || t.phase == TouchPhase::Began) {
            p.position = t.position;
            GameObject* hit = hit_test(t.position);
            set_hover(p, hit);
            press(p, hit);
        } else if (!ended) {
            move(p, t.position);
        } else {
            p.position = t.position;
        }
        if (ended) {
            release(p, hit_test(p.position));
            set_hover(p, nullptr);
            pointers_.erase(it);
        }
    }
    // A finger that vanished without an end lets go where it was.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        const bool touch = it->first >= 0;
        if (touch && !seen.count(it->first)) {
            release(it->second, hit_test(it->second.position));
            set_hover(it->second, nullptr);
            it = pointers_.erase(it);
        } else {
            ++it;
        }
    }

    // Script actions due this frame, in the order the script gave them.
    const unsigned long long frame = engine.time.frame_count;
    std::deque<ScriptOp> later;
    while (!ops_.empty()) {
        ScriptOp op = std::move(ops_.front());
        ops_.pop_front();
        if (op.due <= frame)
            run_script_op(op);
        else
            later.push_back(std::move(op));
    }
    ops_ = std::move(later);

    // Touch pads publish this frame's finger movement as input axes.
    for (TouchPad* pad : pads) {
        if (!alive(pad) || (pad->value.x == 0 && pad->value.y == 0)) continue;
        const std::string x = pad->axis_name + " X", y = pad->axis_name + " Y";
        engine.input.set_axis_now(x, engine.input.get_axis(x) + pad->value.x);
        engine.input.set_axis_now(y, engine.input.get_axis(y) + pad->value.y);
    }
}

void UiSystem::show_text_instead(GameObject& widget, std::string text) {
    for (auto& [go, shown] : shown_texts_)
        if (go.get() == &widget) {
            shown = std::move(text);
            return;
        }
    shown_texts_.emplace_back(&widget, std::move(text));
}

void UiSystem::scene_unloading(Engine&) {
    shown_texts_.clear();
    pointers_.clear();
    ops_.clear();
    focused_ = nullptr;
}

// ---------------------------------------------------------------------------
// Script actions

std::string UiSystem::check_widget(const std::string& name) const {
    // An empty result means the widget can be used now. The checks after it go from no object to
    // no RectTransform, so "hidden" is what remains.
    if (find_widget(name)) return {};
    GameObject* any = find_any_object(engine_, name);
    if (!any) return "no widget named '" + name + "'";
    if (!any->get_component<RectTransform>()) return "'" + name + "' is not a widget (it has no RectTransform)";
    return "widget '" + name + "' is hidden";
}

int UiSystem::script_pointer_id(const std::string& name) {
    // The size is read before the insertion, so the first name gets -2 and the second -3, and a
    // known name keeps its number. Each named widget thus has its own pointer: several can be held
    // at once, and a later release finds the press made under the same name.
    auto [it, fresh] = script_pointer_ids_.try_emplace(name, -2 - static_cast<int>(script_pointer_ids_.size()));
    return it->second;
}

std::string UiSystem::script_click(const std::string& name) {
    if (auto e = check_widget(name); !e.empty()) return e;
    engine_.input.touch_in_use = true;
    queue({ScriptOp::Click, name, {}, {}, false, false, next_frame()});
    return {};
}

std::string UiSystem::script_press(const std::string& name) {
    if (auto e = check_widget(name); !e.empty()) return e;
    engine_.input.touch_in_use = true;
    queue({ScriptOp::Press, name, {}, {}, false, false, next_frame()});
    return {};
}

std::string UiSystem::script_release(const std::string& name) {
    if (auto e = check_widget(name); !e.empty()) return e;
    engine_.input.touch_in_use = true;
    queue({ScriptOp::Release, name, {}, {}, false, false, next_frame()});
    return {};
}

std::string UiSystem::script_drag(const std::string& name, const Vec2& delta, int frames, bool release_after) {
    if (auto e = check_widget(name); !e.empty()) return e;
    if (frames < 1) return "drag: \"frames\" must be at least 1";
    engine_.input.touch_in_use = true;
    const unsigned long long first = next_frame();
    queue({ScriptOp::Press, name, {}, {}, false, false, first});
    for (int i = 0; i < frames; ++i)
        queue({ScriptOp::MoveBy, name, delta / static_cast<float>(frames), {}, false, false, first + i});
    if (release_after) queue({ScriptOp::Release, name, {}, {}, false, false, first + frames - 1});
    return {};
}

std::string UiSystem::script_drag_path(const std::string& name, const std::vector<Vec2>& path, bool release_after) {
    if (auto e = check_widget(name); !e.empty()) return e;
    if (path.empty()) return "drag: \"path\" needs at least one point";
    engine_.input.touch_in_use = true;
    const unsigned long long first = next_frame();
    queue({ScriptOp::Press, name, {}, {}, false, false, first});
    for (size_t i = 0; i < path.size(); ++i) queue({ScriptOp::MoveTo, name, path[i], {}, false, false, first + i});
    if (release_after) queue({ScriptOp::Release, name, {}, {}, false, false, first + path.size() - 1});
    return {};
}

std::string UiSystem::script_type(const std::string& name, const std::string& text, bool clear, bool submit) {
    if (auto e = check_widget(name); !e.empty()) return e;
    // find_widget cannot return null here, since check_widget has just found the same name.
    if (!find_widget(name)->get_component<InputField>()) return "widget '" + name + "' has no InputField";
    queue({ScriptOp::Type, name, {}, text, clear, submit, next_frame()});
    return {};
}

void UiSystem::script_gui_click(const std::string& label) { pending_gui_clicks_.push_back(label); }

void UiSystem::run_script_op(const ScriptOp& op) {
    // Looked up again because the widget may have gone since the action was queued. Only this
    // action is then dropped, with an error in the log.
    GameObject* go = find_widget(op.name);
    if (!go) {
        engine_.emit_log(LogLevel::Error, "input script: widget '" + op.name + "' is gone or hidden");
        return;
    }
    // A widget on no canvas has no place on the screen; its events still arrive.
    Vec2 centre(0);
    go->get_component<RectTransform>()->screen_center(centre);
    if (op.kind == ScriptOp::Type) {
        auto* field = go->get_component<InputField>();
        if (!field || !field->interactable) return;
        set_focus(field);
        if (op.clear) field->set_text("");
        field->append(op.text);
        if (op.submit) field->submit();
        return;
    }
    const int id = script_pointer_id(op.name);
    auto [it, fresh] = pointers_.try_emplace(id);
    PointerState& p = it->second;
    p.id = id;
    // Scripted pointers act on the named widget itself, whatever lies on top of it.
    auto start = [&] {
        p.position = centre;
        set_hover(p, go);
        press(p, go);
    };
    // `p` refers to the entry erased here, so nothing may use it once finish() has run.
    auto finish = [&] {
        release(p, p.down ? go : nullptr);
        set_hover(p, nullptr);
        pointers_.erase(id);
    };
    switch (op.kind) {
    case ScriptOp::Click:
        // A pointer still held by an earlier press is let go first; start() would otherwise
        // overwrite its press and drag without their closing events.
        if (p.down) release(p, go);
        start();
        finish();
        break;
    case ScriptOp::Press:
        if (!p.down) start();
        break;
    case ScriptOp::Release:
        if (p.down) finish();
        break;
    case ScriptOp::MoveBy:
        // A move without an earlier press makes one at the centre. MoveBy then adds to the
        // pointer's last position.
        if (!p.down) start();
        move(p, p.position + op.v);
        break;
    case ScriptOp::MoveTo:
        if (!p.down) start();
        // Measured from the widget's centre in this frame, not from the last point: with the
        // centre at (100, 50), an offset of (10, 0) goes to (110, 50).
        move(p, centre + op.v);
        break;
    case ScriptOp::Type: break;
    }
}

// ---------------------------------------------------------------------------
// Drawing

void UiSystem::build_widget_list() {
    const Vec2 screen = ui_screen_size();
    widgets_.clear();
    widgets_.screen_width = static_cast<int>(screen.x);
    widgets_.screen_height = static_cast<int>(screen.y);
    UiDrawContext ctx;
    ctx.screen_height = screen.y;
    ctx.out = &widgets_;
    // Drawing order (later ones on top): the world-space panels first, the farthest
    // first, then the screen canvases. Under a shown menu panel the world's panels (hit
    // points over the tanks, labels over the pads) are marks of the view the menu
    // covers, and are left out with the rest of the menu's canvas.
    const bool menu_shown = modal_shown();
    std::vector<std::pair<float, const CanvasWidgets*>> world;
    std::vector<const CanvasWidgets*> order;
    for (const CanvasWidgets* g : groups_in_order(false)) {
        if (!g->canvas->world_space())
            order.push_back(g);
        else if (!menu_shown)
            world.emplace_back(g->canvas->world_depth(), g);
    }
    std::stable_sort(world.begin(), world.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    order.insert(order.begin(), world.size(), nullptr);
    for (size_t i = 0; i < world.size(); ++i) order[i] = world[i].second;
    auto draw = [&](WidgetEntry& e) {
        RectTransform& rect = *e.rect;
        ctx.local_to_screen = e.to_screen;
        ctx.source = e.path;
        const size_t first_call = widgets_.calls.size();
        e.first_call = first_call;
        for (const WidgetEntry::Drawer& d : e.drawers) {
            if (!alive(d.component)) continue;
            // A button tints the image on its own object (its target graphic).
            ctx.tint = e.button && alive(e.button) && d.image ? e.button->state_tint() : Color::white();
            d.drawer->draw(rect, ctx);
        }
        for (const auto& [go, shown] : shown_texts_)
            if (go.get() == &rect.game_object())
                for (size_t c = first_call; c < widgets_.calls.size(); ++c)
                    if (widgets_.calls[c].kind == DrawKind::Text) widgets_.calls[c].text = shown;
        // The keyboard's selection wears a frame around the button's own picture.
        if (e.button && alive(e.button) && e.button->nav_selected && widgets_.calls.size() > first_call) {
            const DrawCall base = widgets_.calls[first_call];
            for (const Rect& edge : navigation_frame_edges(base.rect)) {
                DrawCall frame;
                frame.kind = DrawKind::Image;
                frame.rect = edge;
                frame.matrix = base.matrix;
                frame.color = kNavigationFrameColor;
                frame.source = base.source + "#selected";
                widgets_.calls.push_back(std::move(frame));
            }
        }
        e.end_call = widgets_.calls.size();
    };
    // Shown menu panels draw last; the rest of their canvases not at all.
    std::vector<size_t> on_top;
    screen_widgets_begin_ = 0;
    for (size_t n = 0; n < order.size(); ++n) {
        const CanvasWidgets* g = order[n];
        if (n == world.size()) screen_widgets_begin_ = widgets_.calls.size();
        for (size_t i = g->begin; i < g->end; ++i) {
            WidgetEntry& e = entries_[i];
            e.first_call = e.end_call = 0;
            RectTransform& rect = *e.rect;
            GameObject& go = rect.game_object();
            if (e.parent < 0) {
                e.placed = rect.local_to_screen(e.to_screen);
                if (e.placed) e.path = go.path();
            } else {
                // Entries follow their parent's: its placement and path are this frame's.
                const WidgetEntry& up = entries_[static_cast<size_t>(e.parent)];
                e.placed = up.placed;
                if (e.placed) {
                    rect.local_to_screen_under(up.to_screen, e.to_screen);
                    e.path.assign(up.path).append("/").append(go.name);
                }
            }
            if (!e.placed) continue;
            if (g->modals.empty())
                draw(e);
            else if (g->in_modal(i))
                on_top.push_back(i);
        }
    }
    if (order.size() == world.size()) screen_widgets_begin_ = widgets_.calls.size();
    for (size_t i : on_top) draw(entries_[i]);
    for (GuiText* t : live_entries(gui_texts_)) t->draw_on_screen(screen, widgets_);
}

std::vector<const DrawCall*> UiSystem::painting_order() const {
    std::vector<const DrawCall*> out;
    out.reserve(widgets_.calls.size() + gui_.calls.size());
    const size_t split = std::min(screen_widgets_begin_, widgets_.calls.size());
    for (size_t i = 0; i < split; ++i) out.push_back(&widgets_.calls[i]);
    for (const DrawCall& c : gui_.calls)
        if (c.world_mark) out.push_back(&c);
    for (size_t i = split; i < widgets_.calls.size(); ++i) out.push_back(&widgets_.calls[i]);
    for (const DrawCall& c : gui_.calls)
        if (!c.world_mark) out.push_back(&c);
    return out;
}

std::vector<Rect> UiSystem::screen_panel_rects() const {
    const float screen = static_cast<float>(widgets_.screen_width) * static_cast<float>(widgets_.screen_height);
    auto area = [](const Rect& r) { return r.width * r.height; };
    std::vector<Rect> out;
    for (const CanvasWidgets* g : groups_in_order(true)) {
        // Per entry: the panel it belongs to (an index into `boxes`), -1 for the canvas
        // and its layers.
        std::vector<int> panel(g->end - g->begin, -1);
        std::vector<Rect> boxes;
        std::vector<bool> used;
        for (size_t i = g->begin; i < g->end; ++i) {
            const WidgetEntry& e = entries_[i];
            if (e.parent < 0) continue;
            const auto up = static_cast<size_t>(e.parent);
            const bool under_layer = entries_[up].parent < 0 || area(entries_[up].rect->screen_rect()) > screen / 2;
            if (under_layer && area(e.rect->screen_rect()) <= screen / 2) {
                panel[i - g->begin] = static_cast<int>(boxes.size());
                boxes.emplace_back();
                used.push_back(false);
            } else if (!under_layer) {
                panel[i - g->begin] = panel[up - g->begin];
            }
            const int p = panel[i - g->begin];
            if (p < 0) continue;
            for (size_t c = e.first_call; c < e.end_call && c < widgets_.calls.size(); ++c) {
                const DrawCall& call = widgets_.calls[c];
                if (call.color.a < 0.05f || (call.kind == DrawKind::Text && call.text.empty())) continue;
                const std::vector<Vec2> corners = call.corners();
                Vec2 lo = corners[0], hi = corners[0];
                for (const Vec2& q : corners) {
                    lo = glm::min(lo, q);
                    hi = glm::max(hi, q);
                }
                const Rect r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
                if (r.width <= 0 || r.height <= 0 || area(r) > screen / 2) continue;
                Rect& box = boxes[static_cast<size_t>(p)];
                if (!used[static_cast<size_t>(p)]) {
                    box = r;
                    used[static_cast<size_t>(p)] = true;
                } else {
                    const Vec2 a = glm::min(box.min(), r.min()), b = glm::max(box.max(), r.max());
                    box = {a.x, a.y, b.x - a.x, b.y - a.y};
                }
            }
        }
        for (size_t b = 0; b < boxes.size(); ++b)
            if (used[b]) out.push_back(boxes[b]);
    }
    return out;
}

void UiSystem::gui_begin(Engine& engine) {
    build_widget_list();
    const Vec2 screen = ui_screen_size();
    gui_.clear();
    gui_.screen_width = static_cast<int>(screen.x);
    gui_.screen_height = static_cast<int>(screen.y);
    gui_state_ = GuiState{};
    gui_source_ = nullptr;
    gui_state_.in_pass = true;
    front_windows_.clear();
    current_labels_.clear();
    current_buttons_.clear();
    gui_clicks_ = std::move(pending_gui_clicks_);
    pending_gui_clicks_.clear();
    // Presses this frame, in the pass's top-left pixels.
    gui_presses_.clear();
    const Input& in = engine.input;
    if (in.get_mouse_button_down(0)) gui_presses_.push_back({in.mouse_position().x, screen.y - in.mouse_position().y});
    for (const Touch& t : in.touches())
        if (t.phase == TouchPhase::Began && !t.from_mouse) gui_presses_.push_back({t.position.x, screen.y - t.position.y});
    // Under a shown menu panel the pass still runs (its callbacks keep their other work)
    // but draws nothing and no press reaches it.
    gui_hidden_ = modal_shown();
    if (gui_hidden_) gui_presses_.clear();
}

void UiSystem::before_gui_call(Engine&, Component& c) {
    gui_state_.color = Color::white();
    gui_state_.matrix = Affine2{};
    gui_state_.skin = nullptr;
    gui_state_.window = -1;
    gui_state_.window_origin = Vec2(0);
    gui_state_.world_marks = false;
    // The source name is made when the call draws something (most draw nothing most frames).
    gui_state_.source.clear();
    gui_source_ = &c;
}

void UiSystem::record(DrawCall call) {
    if (gui_hidden_) return;
    call.matrix = gui_state_.matrix;
    call.window = gui_state_.window;
    call.world_mark = gui_state_.world_marks;
    if (gui_state_.source.empty() && gui_source_)
        if (Component* c = gui_source_.get())
            gui_state_.source = c->game_object().path() + "/" + TypeRegistry::instance().of(*c).name;
    call.source = gui_state_.source;
    gui_.calls.push_back(std::move(call));
}

void UiSystem::note_gui_button(const std::string& label, const Rect& r) {
    if (gui_hidden_) return;
    current_labels_.insert(label);
    DrawCall placed;
    placed.rect = r;
    placed.matrix = gui_state_.matrix;
    const std::vector<Vec2> corners = placed.corners();
    Vec2 lo = corners[0], hi = corners[0];
    for (const Vec2& p : corners) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    current_buttons_.push_back({Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, label});
    if (gui_selection_.empty() || label != gui_selection_) return;
    // The keyboard's selection wears the same frame as a selected widget button.
    for (const Rect& edge : navigation_frame_edges(r)) {
        DrawCall frame;
        frame.kind = DrawKind::Image;
        frame.rect = edge;
        frame.color = kNavigationFrameColor;
        record(std::move(frame));
        gui_.calls.back().source += "#selected";
    }
}

bool UiSystem::gui_pressed(const Rect& r, const std::string& label) {
    if (!label.empty()) {
        auto it = std::find(gui_clicks_.begin(), gui_clicks_.end(), label);
        if (it != gui_clicks_.end()) {
            // A scripted click is used up by the first button that matches, so clicking two
            // buttons with the same label takes two requests.
            gui_clicks_.erase(it);
            return true;
        }
    }
    // Presses are in screen pixels and `r` is in the space before the matrix, so the point is
    // taken back through the inverse. A matrix without one squashes the rectangle flat, and
    // nothing can be pressed there.
    if (gui_presses_.empty() || !gui_state_.matrix.invertible()) return false;
    const Affine2 inv = gui_state_.matrix.inverse();
    return std::any_of(gui_presses_.begin(), gui_presses_.end(), [&](const Vec2& p) { return r.contains(inv.apply(p)); });
}

void UiSystem::bring_window_to_front(int id) {
    // Removing the old entry keeps each id in the list once. gui_end takes the first match, so a
    // leftover would hold the window at its earlier rank.
    front_windows_.erase(std::remove(front_windows_.begin(), front_windows_.end(), id), front_windows_.end());
    front_windows_.push_back(id);
}

void UiSystem::gui_end(Engine&) {
    gui_state_.in_pass = false;
    gui_hidden_ = false;
    // Windows draw over everything else; those brought to front last of all, the most
    // recently brought one on top.
    auto rank = [this](const DrawCall& c) -> size_t {
        if (c.window < 0) return 0;
        auto it = std::find(front_windows_.begin(), front_windows_.end(), c.window);
        return it == front_windows_.end() ? 1 : 2 + static_cast<size_t>(it - front_windows_.begin());
    };
    std::stable_sort(gui_.calls.begin(), gui_.calls.end(),
                     [&](const DrawCall& a, const DrawCall& b) { return rank(a) < rank(b); });
    for (const auto& label : gui_clicks_)
        engine_.emit_log(LogLevel::Warning, "input script: no immediate-mode button '" + label + "' was drawn");
    gui_clicks_.clear();
    last_labels_ = std::move(current_labels_);
    current_labels_.clear();
    last_buttons_ = std::move(current_buttons_);
    current_buttons_.clear();
    gui_selection_.clear();
}

} // namespace zk

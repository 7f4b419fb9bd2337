/*
 * Owns the running scene's objects and drives them frame by frame. Objects enter through adopt,
 * which wakes their components; enabled ones join live_, whose entries run parallel to the
 * callback masks in live_calls_, and tick walks both by index. Because callbacks may spawn,
 * disable or destroy in the middle of such a walk, removal only blanks entries or queues work, and
 * compact_lists closes the gaps at the end of the frame. Scene requests wait for that point as
 * well. Component callbacks run through call, which logs a standard exception and lets the frame
 * go on.
 */
#include "engine/core/engine.hpp"

#include "engine/content/content.hpp"
#include "engine/core/clone.hpp"
#include "engine/core/reflection.hpp"

#include <algorithm>
#include <cassert>

namespace zk {

namespace {
// The engine created last. Each engine keeps its predecessor in previous_ and puts it back on
// destruction, so nested engines must end in reverse order of creation.
Engine* g_current = nullptr;

// Lists a parent before its children, depth first.
void collect_subtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* c : go.transform().children()) collect_subtree(c->game_object(), out);
}
} // namespace

// g_current is set before the content is built, so code reached from the Content constructor
// already finds this engine through current().
Engine::Engine(EngineConfig config)
    : config_(std::move(config)), previous_(g_current) {
    g_current = this;
    random.reseed(config_.seed);
    content_ = std::make_unique<Content>(config_.content_dir);
}

// Only roots are passed to destroy_now, since each takes its subtree along. Objects marked as kept
// go too, unlike in swap_in_scene.
Engine::~Engine() {
    // Tear the scene down with the usual callbacks, then the subsystems.
    each_subsystem([&](Subsystem& s) { s.scene_unloading(*this); });
    for (auto& go : objects_)
        if (!go->destroyed_ && !go->transform().parent()) destroy_now(*go);
    // Coroutine frames may hold references to components in their locals, so they go before the
    // objects are freed.
    for (auto& e : routines_)
        if (e.handle) e.handle.destroy();
    routines_.clear();
    objects_.clear();
    // Erased one at a time to get the reverse of subsystem_order_; clearing the map would not
    // promise that order.
    for (auto it = subsystem_order_.rbegin(); it != subsystem_order_.rend(); ++it)
        subsystems_.erase(typeid(**it));
    subsystems_.clear();
    g_current = previous_;
}

// Needs a running engine; code that may run without one uses current_or_null.
Engine& Engine::current() {
    assert(g_current && "no engine is running");
    return *g_current;
}

Engine* Engine::current_or_null() { return g_current; }

// Keeps one failing callback from ending the frame: the error is logged with the component type,
// the callback's name and the object's path. It catches std::exception and types derived from it;
// anything else passes through.
template <class F> void Engine::call(Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log_error(TypeRegistry::instance().of(c).name + "." + what + " on '" + c.game_object().path() +
                  "': " + e.what());
    }
}

// ---------------------------------------------------------------------------
// Objects

GameObject& Engine::create_object(const std::string& name) {
    // The reference stays valid after the move, because adopt moves the unique_ptr and not the
    // object it owns.
    ObjectList one;
    one.push_back(std::make_unique<GameObject>(name));
    GameObject& go = *one.front();
    adopt(std::move(one));
    return go;
}

// Takes over objects that are complete but not yet running. All of them get their engine, creation
// number and tag entry before wake runs, so an awake callback can look up any other object of the
// same batch.
void Engine::adopt(ObjectList objects) {
    std::vector<GameObject*> added;
    for (auto& go : objects) {
        go->engine_ = this;
        go->order_ = ++next_order_;
        if (go->tag != Tag::kUntagged) list_tagged(*go);
        added.push_back(go.get());
        objects_.push_back(std::move(go));
    }
    wake(added);
}

// The parent is set before adopt, so awake sees the final hierarchy, and a copy under an inactive
// parent is not woken.
GameObject& Engine::spawn(const GameObject& original, Transform* parent) {
    ObjectList copy = clone_tree(original);
    GameObject& root = *copy.front();
    if (parent) root.transform().set_parent(parent, false);
    adopt(std::move(copy));
    return root;
}

GameObject& Engine::spawn(const GameObject& original, const Vec3& position, const Quat& rotation,
                          Transform* parent) {
    ObjectList copy = clone_tree(original);
    GameObject& root = *copy.front();
    if (parent) root.transform().set_parent(parent, false);
    // Applied after parenting, so that attaching to the parent cannot alter the requested pose,
    // and before adopt, so that awake already sees it.
    root.transform().set_position_and_rotation(position, rotation);
    adopt(std::move(copy));
    return root;
}

const GameObject* Engine::find_template(const std::string& name) {
    auto found = content_->find_template(name);
    if (auto* e = std::get_if<ContentError>(&found)) {
        log_error(e->text());
        return nullptr;
    }
    return std::get<const GameObject*>(found);
}

GameObject* Engine::spawn_template(const std::string& name) {
    const GameObject* t = find_template(name);
    return t ? &spawn(*t) : nullptr;
}

// Only queues the object; it keeps running until process_destroys at the end of a tick. The delay
// counts in scaled game time and a negative one counts as 0: asked at time 10 with delay 2, the
// object goes in the first frame whose time reaches 12. Queuing it twice does no harm, as the
// second entry's Ref is null by then.
void Engine::destroy(GameObject& object, float delay) {
    if (object.destroyed_ || object.engine_ != this) return;
    object.destroy_queued_ = true;
    pending_destroy_.push_back({Ref<Object>(&object), time.time + std::max(0.0f, delay)});
}

void Engine::destroy(Component& component, float delay) {
    if (component.destroyed_ || component.engine() != this) return;
    pending_destroy_.push_back({Ref<Object>(&component), time.time + std::max(0.0f, delay)});
}

// Marks the root, because swap_in_scene tests the flag on roots alone; the whole tree then
// survives the load.
void Engine::keep_across_loads(GameObject& object) {
    object.transform().root()->game_object().kept_ = true;
}

// ---------------------------------------------------------------------------
// Lookups

GameObject* Engine::find(std::string_view name_or_path) const {
    // Without a slash, the first active object of that name at any depth wins. With one, the first
    // part must name a root and the rest is resolved below it: "A/B/C" looks for "B/C" under each
    // root called "A" until an active match turns up.
    const size_t slash = name_or_path.find('/');
    if (slash == std::string_view::npos) {
        for (const auto& go : objects_)
            if (!go->destroyed_ && go->name == name_or_path && go->active_in_hierarchy()) return go.get();
        return nullptr;
    }
    const std::string_view first = name_or_path.substr(0, slash);
    for (const auto& go : objects_) {
        if (go->destroyed_ || go->transform().parent() || go->name != first) continue;
        if (Transform* t = go->transform().find(name_or_path.substr(slash + 1)))
            if (t->game_object().active_in_hierarchy()) return &t->game_object();
    }
    return nullptr;
}

// Untagged objects are not in tagged_, so asking for them scans all objects. Other tags use the
// index, whose lists are in creation order, so the oldest active object is returned. Destroyed
// objects need no test there, as destroy_now takes them out.
GameObject* Engine::find_with_tag(std::string_view tag) const {
    if (tag == Tag::kUntagged) {
        for (const auto& go : objects_)
            if (!go->destroyed_ && go->tag == tag && go->active_in_hierarchy()) return go.get();
        return nullptr;
    }
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return nullptr;
    for (GameObject* go : it->second)
        if (go->active_in_hierarchy()) return go;
    return nullptr;
}

std::vector<GameObject*> Engine::find_all_with_tag(std::string_view tag) const {
    std::vector<GameObject*> out;
    if (tag == Tag::kUntagged) {
        for (const auto& go : objects_)
            if (!go->destroyed_ && go->tag == tag && go->active_in_hierarchy()) out.push_back(go.get());
        return out;
    }
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return out;
    for (GameObject* go : it->second)
        if (go->active_in_hierarchy()) out.push_back(go);
    return out;
}

// Keeps each tag's list sorted by order_. New objects have the highest number and are simply
// appended; with 3, 7 and 9 listed, a re-tagged object numbered 5 goes in before 7.
void Engine::list_tagged(GameObject& go) {
    auto it = tagged_.find(go.tag.str());
    if (it == tagged_.end()) it = tagged_.emplace(go.tag.str(), std::vector<GameObject*>{}).first;
    auto& list = it->second;
    if (list.empty() || list.back()->order_ < go.order_) {
        list.push_back(&go);
        return;
    }
    // Re-tagged after later objects: its place in creation order.
    auto at = std::lower_bound(list.begin(), list.end(), go.order_,
                               [](const GameObject* o, uint64_t order) { return o->order_ < order; });
    list.insert(at, &go);
}

// The tag is passed in because go.tag may already hold the new one. A list that becomes empty is
// removed from the map.
void Engine::unlist_tagged(GameObject& go, std::string_view tag) {
    if (tag == Tag::kUntagged) return;
    auto it = tagged_.find(tag);
    if (it == tagged_.end()) return;
    std::erase(it->second, &go);
    if (it->second.empty()) tagged_.erase(it);
}

// Objects this engine has not adopted are skipped; adopt lists them under whatever tag they have
// by then.
void Engine::tag_changed(GameObject& go, std::string_view old) {
    if (go.engine_ != this || go.destroyed_) return;
    unlist_tagged(go, old);
    if (go.tag != Tag::kUntagged) list_tagged(go);
}

// ---------------------------------------------------------------------------
// Lifecycle

void Engine::wake(const std::vector<GameObject*>& objects) {
    // Every component wakes before any is enabled, so wake-up code can find the
    // others; start waits for the next start step of the frame loop.
    std::vector<Ref<Component>> order;
    // Held as Refs, because an awake callback may destroy a component that is still waiting its
    // turn.
    for (GameObject* go : objects) {
        if (go->destroyed_ || !go->active_in_hierarchy()) continue;
        for (auto& c : go->components_)
            if (!c->destroyed_ && !c->awoken_) order.emplace_back(c.get());
    }
    for (auto& r : order)
        if (Component* c = r.get(); c && !c->awoken_ && c->game_object().active_in_hierarchy()) {
            // Set before the call, so that a nested wake triggered from awake cannot run it a
            // second time.
            c->awoken_ = true;
            call(*c, "awake", [c] { c->awake(); });
        }
    for (GameObject* go : objects) {
        // Checked again, because an awake callback may have destroyed or deactivated the object.
        // The pointer can still be read, as destroyed objects stay allocated until compact_lists.
        if (go->destroyed_ || !go->active_in_hierarchy()) continue;
        // Index loop: on_enable may add components.
        for (size_t i = 0; i < go->components_.size(); ++i) {
            Component& c = *go->components_[i];
            if (c.awoken_ && c.enabled_ && !c.live_ && !c.destroyed_) enable_component(c);
        }
    }
}

// Appends to live_ and live_calls_ together, so one index serves both. All state is in place
// before on_enable runs, so the callback may disable its own component again.
void Engine::enable_component(Component& c) {
    note_change(c.game_object());
    c.live_ = true;
    c.live_index_ = static_cast<uint32_t>(live_.size());
    live_.push_back(&c);
    // A component that has not started gets an empty mask, which keeps frame callbacks away from
    // it until run_starts fills in the real one.
    live_calls_.push_back(c.started_ ? c.callbacks_ : 0u);
    if (!c.started_ && !c.start_queued_) {
        c.start_queued_ = true;
        pending_start_.emplace_back(&c);
    }
    call(c, "on_enable", [&c] { c.on_enable(); });
}

// Blanks the entry instead of erasing it, because a loop may be walking live_ by index and an
// erase would shift the components after it.
void Engine::disable_component(Component& c) {
    if (!c.live_) return;
    note_change(c.game_object());
    c.live_ = false;
    live_[c.live_index_] = nullptr;
    live_calls_[c.live_index_] = 0;
    lists_dirty_ = true;
    call(c, "on_disable", [&c] { c.on_disable(); });
}

// Children that are inactive themselves are in the list too, but wake passes over them.
void Engine::object_activated(GameObject& go) {
    std::vector<GameObject*> sub;
    collect_subtree(go, sub);
    wake(sub);
}

void Engine::object_deactivated(GameObject& go) {
    std::vector<GameObject*> sub;
    collect_subtree(go, sub);
    for (GameObject* o : sub)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.live_) {
                // Deactivating an object ends its routines, whereas disabling just the component
                // through component_enabled_changed leaves them running.
                stop_routines(c);
                disable_component(c);
            }
        }
}

void Engine::component_enabled_changed(Component& c) {
    note_change(c.game_object());
    if (!c.game_object().active_in_hierarchy()) return;
    // A component that has not been woken is left alone here; wake enables it after its awake.
    if (c.enabled_ && c.awoken_ && !c.live_) enable_component(c);
    else if (!c.enabled_ && c.live_) disable_component(c);
}

void Engine::component_added(Component& c) {
    note_change(c.game_object());
    if (!c.game_object().active_in_hierarchy()) return;
    c.awoken_ = true;
    call(c, "awake", [&c] { c.awake(); });
    // Everything is tested again, since awake may have disabled the component or deactivated its
    // object. On an inactive object none of this runs, and a later wake catches up.
    if (c.enabled_ && !c.live_ && !c.destroyed_ && c.game_object().active_in_hierarchy()) enable_component(c);
}

// Handles are killed last, so Refs to the component still resolve during on_disable and
// on_destroy. The memory stays until compact_lists, which components_lost_ tells to search the
// living objects.
void Engine::destroy_component_now(Component& c) {
    if (c.destroyed_) return;
    note_change(c.game_object());
    stop_routines(c);
    disable_component(c);
    if (c.awoken_) call(c, "on_destroy", [&c] { c.on_destroy(); });
    c.destroyed_ = true;
    c.kill_handles();
    lists_dirty_ = true;
    components_lost_ = true;
}

// Works in passes over the subtree: everything is disabled before the first on_destroy, and no
// handle is killed until the last on_destroy has returned. Callbacks can therefore still reach the
// other objects of the tree.
void Engine::destroy_now(GameObject& go) {
    if (go.destroyed_) return;
    note_change(go);
    std::vector<GameObject*> sub;
    collect_subtree(go, sub);
    for (GameObject* o : sub)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            stop_routines(c);
            disable_component(c);
        }
    for (GameObject* o : sub)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            if (c.awoken_ && !c.destroyed_) call(c, "on_destroy", [&c] { c.on_destroy(); });
        }
    // Takes the root out of its parent's child list, so a surviving parent keeps no pointer to an
    // object about to be freed.
    go.transform().set_parent(nullptr, false);
    for (GameObject* o : sub) {
        unlist_tagged(*o, o->tag.str());
        o->destroyed_ = true;
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            c->kill_handles();
        }
        o->transform().kill_handles();
        o->kill_handles();
    }
    lists_dirty_ = true;
}

// Carries out the requests that are due, or the whole queue when `all` is set.
void Engine::process_destroys(bool all) {
    // Destroy callbacks may destroy more: repeat until nothing due is left.
    for (bool any = true; any;) {
        any = false;
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& p : pending_destroy_) {
            if (!p.target) continue;
            (all || p.due <= time.time ? due : later).push_back(p);
        }
        // Put back before any callback runs, so that new destroy requests land in the queue for
        // the next pass. If destroying A asks for B without delay, B goes in the second pass of
        // the same call.
        pending_destroy_ = std::move(later);
        for (auto& p : due) {
            Object* o = p.target.get();
            // An earlier entry of this batch may have taken this target along, for instance a
            // parent its child.
            if (!o) continue;
            any = true;
            if (auto* go = dynamic_cast<GameObject*>(o)) destroy_now(*go);
            else if (auto* c = dynamic_cast<Component*>(o)) destroy_component_now(*c);
        }
    }
}

// Must not run while a loop walks live_ by index, since it moves entries and shortens the list.
// With A, gap, B, gap, C the write position starts at 1, B moves to 1 and C to 2, and the size
// becomes 3.
void Engine::compact_lists() {
    if (!lists_dirty_) return;
    lists_dirty_ = false;
    // Closing the gaps moves only the entries after the first one (and their indices).
    size_t w = static_cast<size_t>(std::find(live_.begin(), live_.end(), nullptr) - live_.begin());
    for (size_t r = w; r < live_.size(); ++r)
        if (Component* c = live_[r]) {
            live_[w] = c;
            live_calls_[w] = live_calls_[r];
            c->live_index_ = static_cast<uint32_t>(w);
            ++w;
        }
    live_.resize(w);
    live_calls_.resize(w);
    // An object destroyed whole goes with its components; only a component destroyed on
    // its own leaves a gap in a living object's list.
    if (components_lost_) {
        components_lost_ = false;
        for (auto& go : objects_) {
            if (go->destroyed_) continue;
            auto& comps = go->components_;
            comps.erase(std::remove_if(comps.begin(), comps.end(), [](auto& c) { return c->destroyed_; }),
                        comps.end());
        }
    }
    // This frees the objects. A raw pointer kept beyond this point dangles, while a Ref reads as
    // null.
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& go) { return go->destroyed_; });
    std::erase_if(pending_start_, [](const Ref<Component>& c) { return !c; });
}

// ---------------------------------------------------------------------------
// Routines

void Engine::start_routine(Component& owner, Routine routine) {
    // The engine owns the coroutine from here on, so each way out must either store the handle or
    // destroy it.
    Routine::Handle h = routine.release();
    if (!h) return;
    if (owner.destroyed_ || !owner.game_object().active_in_hierarchy()) {
        log_warning("routine not started: '" + owner.game_object().path() + "' is not active");
        h.destroy();
        return;
    }
    // A routine runs at once up to its first wait.
    RoutineEntry e{Ref<Component>(&owner), h};
    resume(e);
    // A routine that finished during its first run has an empty handle and is not listed.
    if (e.handle) routines_.push_back(e);
}

// Works on the caller's entry: a finished coroutine is destroyed and its handle emptied, which
// marks the entry for removal. The wait kind is cleared first, so a condition from the previous
// suspension cannot linger.
void Engine::resume(RoutineEntry& e) {
    e.handle.promise().wait = WaitKind::None;
    e.handle.resume();
    if (e.handle.done()) {
        e.handle.destroy();
        e.handle = {};
    }
}

// Empties the handles but leaves the entries, so run_routines can keep counting by index.
void Engine::stop_routines(Component& owner) {
    for (auto& e : routines_)
        if (e.handle && e.owner.get() == &owner) {
            e.handle.destroy();
            e.handle = {};
        }
}

void Engine::run_routines() {
    // Routines started during this pass lie beyond n. They have already run to their first wait
    // and are looked at from the next frame on.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry e = routines_[i];
        if (!e.handle) continue;
        Component* owner = e.owner.get();
        // A destroyed owner or an inactive object ends the routine; a component that is merely
        // disabled does not.
        if (!owner || !owner->game_object().active_in_hierarchy()) {
            e.handle.destroy();
            routines_[i].handle = {};
            continue;
        }
        auto& p = e.handle.promise();
        // A wait never ends in the frame that armed it, not even one of 0 seconds. A wait of 0.5
        // armed at time 2.0 in frame 120 ends in the first later frame whose time is at least 2.5.
        bool ready = time.frame_count > p.frame;
        switch (p.wait) {
        case WaitKind::Seconds: ready = ready && time.time >= p.until; break;
        // Real time ignores time_scale, so this wait also ends while the game is paused.
        case WaitKind::RealSeconds: ready = ready && time.real_time >= p.until; break;
        case WaitKind::Until: ready = ready && (!p.predicate || p.predicate()); break;
        default: break;
        }
        if (!ready) continue;
        try {
            resume(e);
        } catch (const std::exception& ex) {
            log_error(std::string("routine: ") + ex.what());
            if (e.handle) e.handle.destroy();
            e.handle = {};
        }
        // The vector may have grown while the routine ran; write back by index.
        routines_[i].handle = e.handle;
    }
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle; });
}

// Records the frame and the end time that run_routines compares against. Both come from the
// current engine's clock.
void internal::arm_wait(Routine::promise_type& p, WaitKind kind, double amount, std::function<bool()> pred) {
    const Engine& e = Engine::current();
    p.wait = kind;
    p.frame = e.time.frame_count;
    p.predicate = std::move(pred);
    if (kind == WaitKind::Seconds) p.until = e.time.time + amount;
    if (kind == WaitKind::RealSeconds) p.until = e.time.real_time + amount;
}

// Runs inside the coroutine's own catch handler. Nothing is thrown on, so the coroutine goes to
// its final suspend point and resume returns normally.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log_error(std::string("routine ended by an error: ") + e.what());
    } catch (...) {
        log_error("routine ended by an unknown error");
    }
}

// ---------------------------------------------------------------------------
// Frame loop

void Engine::run_fixed_steps() {
    // Time left over is carried to the next frame: a frame of 0.05 with a step of 0.02 runs two
    // steps and keeps 0.01.
    fixed_accumulator_ += time.delta_time;
    const float step = time.fixed_delta_time;
    if (step <= 0) return;
    // Bound the catch-up so a long frame cannot spiral.
    const int max_steps = std::max(1, static_cast<int>(time.maximum_delta_time / step + 0.5f)) + 1;
    // Callbacks inside a step read delta_time as the step length; the frame's own value is put
    // back after each step.
    const float saved_dt = time.delta_time;
    int steps = 0;
    // The small tolerance keeps rounding in the sum from pushing a step that is due into the next
    // frame.
    while (fixed_accumulator_ + 1e-7 >= step && steps < max_steps) {
        fixed_accumulator_ -= step;
        ++steps;
        time.in_fixed_step = true;
        time.delta_time = step;
        time.fixed_time += step;
        const size_t n = live_.size();
        for (size_t i = 0; i < n; ++i) {
            // Components that have not started have an empty mask, so fixed_update never comes
            // before start.
            if (!(live_calls_[i] & Component::kFixedUpdate)) continue;
            if (Component* c = live_[i]) call(*c, "fixed_update", [c] { c->fixed_update(); });
        }
        each_subsystem([&](Subsystem& s) { s.fixed_step(*this); });
        time.in_fixed_step = false;
        time.delta_time = saved_dt;
    }
    // At the limit, the backlog beyond one step is dropped. With a step of 0.02 and a maximum
    // delta of 0.1 the limit is 6 steps; if 0.5 were still left, 0.02 is kept and the game falls
    // behind real time.
    if (steps == max_steps) fixed_accumulator_ = std::min<double>(fixed_accumulator_, step);
}

// Repeats until the queue is empty, so objects spawned by a start callback get their own start in
// the same frame.
void Engine::run_starts() {
    while (!pending_start_.empty()) {
        auto batch = std::move(pending_start_);
        pending_start_.clear();
        for (auto& r : batch) {
            Component* c = r.get();
            if (!c) continue;
            // Cleared even when start is skipped below, so that enable_component can queue the
            // component again.
            c->start_queued_ = false;
            if (c->started_ || !c->live_) {
                // Disabled before it started: it starts when next enabled.
                continue;
            }
            c->started_ = true;
            // Opens the frame callbacks, so the component already takes part in this frame's
            // update.
            live_calls_[c->live_index_] = c->callbacks_;
            call(*c, "start", [c] { c->start(); });
        }
    }
}

void Engine::run_gui() {
    each_subsystem([&](Subsystem& s) { s.gui_begin(*this); });
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = (live_calls_[i] & Component::kGui) ? live_[i] : nullptr;
        if (c) {
            // Subsystems are told which component draws next, right before each on_gui.
            each_subsystem([&](Subsystem& s) { s.before_gui_call(*this, *c); });
            call(*c, "on_gui", [c] { c->on_gui(); });
        }
    }
    each_subsystem([&](Subsystem& s) { s.gui_end(*this); });
}

// The order is a contract for components: fixed steps, starts, update, routines, late_update,
// rendering, GUI, then destruction and scene change. An object destroyed in update is thus still
// drawn in that frame.
void Engine::tick(float real_dt) {
    ++time.frame_count;
    time.real_time += real_dt;
    // Long frames are cut for game time but not for real_time. With real_dt 0.5, a maximum of 0.1
    // and time_scale 0.5, real_time grows by 0.5 and time by 0.05.
    time.unscaled_delta_time = std::min(real_dt, time.maximum_delta_time);
    time.delta_time = time.unscaled_delta_time * time.time_scale;
    time.time += time.delta_time;
    input.begin_frame();

    run_fixed_steps();
    run_starts();
    each_subsystem([&](Subsystem& s) { s.before_update(*this); });
    for (size_t i = 0, n = live_.size(); i < n; ++i) {
        if (!(live_calls_[i] & Component::kUpdate)) continue;
        if (Component* c = live_[i]) call(*c, "update", [c] { c->update(); });
    }
    run_routines();
    for (size_t i = 0, n = live_.size(); i < n; ++i) {
        if (!(live_calls_[i] & Component::kLateUpdate)) continue;
        if (Component* c = live_[i]) call(*c, "late_update", [c] { c->late_update(); });
    }
    each_subsystem([&](Subsystem& s) { s.render(*this); });
    for (size_t i = 0, n = live_.size(); i < n; ++i) {
        if (!(live_calls_[i] & Component::kPostRender)) continue;
        if (Component* c = live_[i]) call(*c, "on_post_render", [c] { c->on_post_render(); });
    }
    run_gui();

    process_destroys(false);
    compact_lists();
    perform_scene_load();
    // Waking a new scene can disable or destroy components, so the lists may have gaps again;
    // without any this returns at once.
    compact_lists();
    each_subsystem([&](Subsystem& s) { s.frame_end(*this); });
}

// ---------------------------------------------------------------------------
// Scenes

namespace {
// A static inside a function is built on first use, so hooks can be added during static
// initialisation in any order. The list is shared by all engines.
std::vector<void (*)(Engine&)>& first_scene_hooks() {
    static std::vector<void (*)(Engine&)> hooks;
    return hooks;
}
} // namespace

void Engine::add_first_scene_hook(void (*hook)(Engine&)) { first_scene_hooks().push_back(hook); }

// Only notes the request; perform_scene_load acts on it at the end of the tick. A later request in
// the same frame replaces this one.
bool Engine::load_scene(const std::string& name) {
    const SceneEntry* entry = content_->find_scene(name);
    if (!entry) {
        log_error("scenes/scenes.json: unknown scene name '" + name + "'");
        return false;
    }
    requested_scene_ = entry->build_index;
    return true;
}

bool Engine::load_scene(int index) {
    if (!content_->scene_at(index)) {
        log_error("scenes/scenes.json: no scene with build index " + std::to_string(index));
        return false;
    }
    requested_scene_ = index;
    return true;
}

void Engine::perform_scene_load() {
    if (!requested_scene_) return;
    const int index = *requested_scene_;
    // Cleared before building, so that a request made while the new scene wakes survives until the
    // next tick.
    requested_scene_.reset();
    const SceneEntry* entry = content_->scene_at(index);
    if (!entry) return;
    // Built in full before the old scene is touched, so a content error leaves the running scene
    // as it was.
    auto built = content_->build_scene(*entry);
    if (auto* e = std::get_if<ContentError>(&built)) {
        log_error("scene '" + entry->name + "' not loaded: " + e->text());
        return;
    }
    auto& scene = std::get<BuiltScene>(built);
    swap_in_scene(entry->name, index, std::move(scene.objects), scene.settings);
}

// Loads at once and returns the error instead of logging it. Call it between ticks, because it
// frees objects and renumbers the lists a running tick walks. A request noted by load_scene stays
// pending.
std::optional<ContentError> Engine::load_scene_now(const std::string& name) {
    const SceneEntry* entry = content_->find_scene(name);
    if (!entry) return ContentError{"scenes/scenes.json", "", "unknown scene name '" + name + "'"};
    auto built = content_->build_scene(*entry);
    if (auto* e = std::get_if<ContentError>(&built)) return *e;
    auto& scene = std::get<BuiltScene>(built);
    swap_in_scene(entry->name, entry->build_index, std::move(scene.objects), scene.settings);
    compact_lists();
    return std::nullopt;
}

void Engine::swap_in_scene(const std::string& name, int index, ObjectList staged,
                           const nlohmann::json& settings) {
    each_subsystem([&](Subsystem& s) { s.scene_unloading(*this); });
    // Collected first, because callbacks run by destroy_now may add objects and so reallocate
    // objects_.
    std::vector<GameObject*> roots;
    for (auto& go : objects_)
        if (!go->destroyed_ && !go->transform().parent() && !go->kept_) roots.push_back(go.get());
    for (GameObject* r : roots) destroy_now(*r);
    // Delayed requests for objects that were kept stay in the queue.
    std::erase_if(pending_destroy_, [](const PendingDestroy& p) { return !p.target; });
    compact_lists();
    // Read before scene_index_ is overwritten; the index is negative until an engine's first
    // scene, so the hooks run once per engine.
    const bool first = scene_index_ < 0;
    scene_name_ = name;
    scene_index_ = index;
    emit(EngineEvent::Kind::Scene, name);
    if (first)
        for (auto hook : first_scene_hooks()) hook(*this);
    // Subsystems hear of the scene before its components wake, and again with its settings after
    // awake and on_enable. The start callbacks follow in the next run_starts.
    each_subsystem([&](Subsystem& s) { s.scene_adopting(*this, name); });
    adopt(std::move(staged));
    each_subsystem([&](Subsystem& s) { s.scene_loaded(*this, settings); });
}

// Sets a flag and reports it once; the current tick still runs to its end.
void Engine::quit() {
    if (quit_requested_) return;
    quit_requested_ = true;
    emit(EngineEvent::Kind::Quit, "quit");
}

void Engine::emit(EngineEvent::Kind kind, const std::string& text, LogLevel level) {
    if (!on_event) return;
    EngineEvent e{kind, level, text, time.frame_count, time.time};
    on_event(e);
}

void Engine::emit_log(LogLevel level, const std::string& text) { emit(EngineEvent::Kind::Log, text, level); }

} // namespace zk

// ---------------------------------------------------------------------------
// The clock's values, readable and writable by name in the harness.

namespace zk {
namespace {

// Registers one clock member under a name. The engine is looked up at each access, because
// registration happens before one exists; without an engine a read gives null and a write an error
// text.
template <class T> bool engine_static(const std::string& name, T Time::*member) {
    StaticInfo s;
    s.name = name;
    s.type_name = Codec<T>::name();
    s.get = [member]() -> Json {
        Engine* e = Engine::current_or_null();
        return e ? Codec<T>::to_json(e->time.*member) : Json(nullptr);
    };
    // Writes go straight into the live clock. Changing Time.time shifts when delayed destroys and
    // timed waits fall due, while a written Time.deltaTime lasts until the next tick computes it
    // anew.
    s.set = [member](const Json& j, const RefResolver& r) -> std::string {
        Engine* e = Engine::current_or_null();
        if (!e) return "no engine is running";
        return Codec<T>::from_json(j, e->time.*member, r);
    };
    StaticRegistry::instance().add(std::move(s));
    return true;
}

// Initialising this constant does the registering at program start. Each call returns true, so the
// && chain reaches its last entry.
[[maybe_unused]] const bool registered_clock =
    engine_static("Time.time", &Time::time) && engine_static("Time.timeScale", &Time::time_scale) &&
    engine_static("Time.deltaTime", &Time::delta_time) &&
    engine_static("Time.unscaledDeltaTime", &Time::unscaled_delta_time) &&
    engine_static("Time.fixedDeltaTime", &Time::fixed_delta_time) &&
    engine_static("Time.realtimeSinceStartup", &Time::real_time) &&
    engine_static("Time.frameCount", &Time::frame_count) &&
    engine_static("Application.targetFrameRate", &Time::target_frame_rate);

} // namespace
} // namespace zk

#pragma once
// Pointer events on widgets. A pointer (the mouse, a finger, or a harness script) that
// goes down over a widget reaches the nearest object, from the widget up through its
// parents, that has a component implementing the matching handler interface; every such
// component on that object receives it. Components either implement the interfaces or
// take an EventTrigger and register listeners on it.
//
// Order within one pointer's frame: enter/exit, down, begin-drag/drag, up, click (click
// only when released over the object that took the press), end-drag.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/reflection.hpp"
#include "engine/math/math.hpp"

#include <functional>
#include <string>
#include <vector>

namespace zk {

class GameObject;

struct PointerEvent {
    /// -1 the mouse, a finger id for touches, -2 and below for harness-script pointers.
    int pointer_id = -1;
    /// Pixels from the bottom left of the screen.
    Vec2 position{0};
    /// Movement since the pointer's previous event.
    Vec2 delta{0};
    /// Where the pointer went down.
    Vec2 press_position{0};
    bool dragging = false;
};

struct PointerEnterHandler {
    virtual ~PointerEnterHandler() = default;
    virtual void on_pointer_enter(const PointerEvent&) = 0;
};
struct PointerExitHandler {
    virtual ~PointerExitHandler() = default;
    virtual void on_pointer_exit(const PointerEvent&) = 0;
};
struct PointerDownHandler {
    virtual ~PointerDownHandler() = default;
    virtual void on_pointer_down(const PointerEvent&) = 0;
};
struct PointerUpHandler {
    virtual ~PointerUpHandler() = default;
    virtual void on_pointer_up(const PointerEvent&) = 0;
};
struct PointerClickHandler {
    virtual ~PointerClickHandler() = default;
    virtual void on_pointer_click(const PointerEvent&) = 0;
};
/// Drags: begin once the pressed pointer first moves, then every move, end on release.
struct DragHandler {
    virtual ~DragHandler() = default;
    virtual void on_begin_drag(const PointerEvent&) {}
    virtual void on_drag(const PointerEvent&) = 0;
    virtual void on_end_drag(const PointerEvent&) {}
};

/// A list of listeners added at run time (button clicks, text edits). A copied
/// component starts with none: listeners belong to the instance that added them.
template <class... A> class UiEvent {
public:
    using Listener = std::function<void(A...)>;
    UiEvent() = default;
    UiEvent(const UiEvent&) {}
    UiEvent& operator=(const UiEvent&) { return *this; }

    void add_listener(Listener f) { listeners_.push_back(std::move(f)); }
    void remove_all_listeners() { listeners_.clear(); }
    size_t listener_count() const { return listeners_.size(); }
    /// Calls every listener; a listener added during the call waits for the next one.
    void invoke(A... args) const {
        const auto copy = listeners_;
        for (const auto& f : copy) f(args...);
    }

private:
    std::vector<Listener> listeners_;
};

/// A call set in content: the named message `method` (no argument) sent to `target`.
/// This is how scene files bind buttons to operations ("Login_LoginButtonPressed").
struct UiCall {
    Ref<GameObject> target;
    std::string method;
    static void describe(RecordBuilder<UiCall>& r) { r.field("target", &UiCall::target).field("method", &UiCall::method); }
};
/// Sends each call; a call that no component handles is logged as a warning naming `owner`.
void invoke_calls(const std::vector<UiCall>& calls, const GameObject& owner, const char* what);

enum class PointerEventType { PointerEnter = 0, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

/// Written by name in content ("PointerDown"), or as its number.
template <> struct Codec<PointerEventType> : CodecBase<PointerEventType> {
    static const char* name() { return "pointer event"; }
    static Json to_json(PointerEventType v);
    static std::string from_json(const Json& j, PointerEventType& v, const RefResolver&);
};

/// Receives every pointer event of its object and passes it to the listeners registered
/// for that kind, and to the calls set in content.
class EventTrigger : public Component,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public DragHandler {
public:
    struct Entry {
        PointerEventType event = PointerEventType::PointerClick;
        Ref<GameObject> target;
        std::string method;
        static void describe(RecordBuilder<Entry>& r) {
            r.field("event", &Entry::event).field("target", &Entry::target).field("method", &Entry::method);
        }
    };
    /// Content-set calls: {"event": "PointerDown", "target": "Path", "method": "Name"}.
    std::vector<Entry> triggers;

    void add_listener(PointerEventType type, std::function<void(const PointerEvent&)> f);
    void awake() override;

    void on_pointer_enter(const PointerEvent& e) override { fire(PointerEventType::PointerEnter, e); }
    void on_pointer_exit(const PointerEvent& e) override { fire(PointerEventType::PointerExit, e); }
    void on_pointer_down(const PointerEvent& e) override { fire(PointerEventType::PointerDown, e); }
    void on_pointer_up(const PointerEvent& e) override { fire(PointerEventType::PointerUp, e); }
    void on_pointer_click(const PointerEvent& e) override { fire(PointerEventType::PointerClick, e); }
    void on_begin_drag(const PointerEvent& e) override { fire(PointerEventType::BeginDrag, e); }
    void on_drag(const PointerEvent& e) override { fire(PointerEventType::Drag, e); }
    void on_end_drag(const PointerEvent& e) override { fire(PointerEventType::EndDrag, e); }

private:
    void fire(PointerEventType type, const PointerEvent& e);
    struct Listener {
        PointerEventType type;
        std::function<void(const PointerEvent&)> f;
    };
    /// Run-time listeners: not copied with the component.
    struct Listeners {
        Listeners() = default;
        Listeners(const Listeners&) {}
        Listeners& operator=(const Listeners&) { return *this; }
        std::vector<Listener> list;
    } listeners_;
};

} // namespace zk

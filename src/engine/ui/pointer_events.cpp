/*
 * Dispatches pointer events to handlers set up as data and to handlers added from code.
 * EventTrigger::fire() first sends the matching triggers as named messages through invoke_calls(),
 * then runs the matching listeners with the event itself. The codec stores event types by name,
 * using the same table that labels the warnings.
 */
#include "engine/ui/pointer_events.hpp"
#include "engine/core/reflection.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/message.hpp"
#include "engine/ui/ui_system.hpp"

namespace zk {

namespace {
// Indexed by the value of PointerEventType, so the order must match the enum; the limits 7 and 8
// in from_json depend on the length.
const char* const kEventNames[] = {"PointerEnter", "PointerExit", "PointerDown", "PointerUp",
                                   "PointerClick", "BeginDrag",   "Drag",        "EndDrag"};
}

Json Codec<PointerEventType>::to_json(PointerEventType v) { return kEventNames[static_cast<int>(v)]; }

// Accepts an index or an exact name, so 4 and "PointerClick" mean the same. Returns an empty
// string on success, else an error message with v untouched.
std::string Codec<PointerEventType>::from_json(const Json& j, PointerEventType& v,
                                               const RefResolver&) {
    if (auto n = json_integer(j, 0, 7)) {
        v = static_cast<PointerEventType>(*n);
        return {};
    }
    if (j.is_string())
        for (int i = 0; i < 8; ++i)
            if (j.get<std::string>() == kEventNames[i]) {
                v = static_cast<PointerEventType>(i);
                return {};
            }
    return "expected a pointer event (PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, "
           "BeginDrag, Drag, EndDrag), found " + j.dump();
}

ZK_REFLECT_NAMED(EventTrigger, Component, "EventTrigger") { t.field("triggers", &EventTrigger::triggers); }

// A call that fails is logged with the owner's path and skipped, so one broken target does not
// stop the rest.
void invoke_calls(const std::vector<UiCall>& calls, const GameObject& owner, const char* what) {
    for (const UiCall& call : calls) {
        GameObject* target = call.target.get();
        if (!target) {
            log_warning(owner.path() + ": " + what + " call '" + call.method + "' has no target (destroyed or unset)");
            continue;
        }
        if (send_message(*target, call.method) == 0)
            log_warning(owner.path() + ": " + what + " call: no component on '" + target->path() + "' handles '" +
                        call.method + "'");
    }
}

void EventTrigger::awake() { ensure_widget(*this); }

void EventTrigger::add_listener(PointerEventType type, std::function<void(const PointerEvent&)> f) {
    listeners_.list.push_back({type, std::move(f)});
}

void EventTrigger::fire(PointerEventType type, const PointerEvent& e) {
    // Matches are gathered first because a called method may change the triggers, which would
    // upset a loop running over them.
    std::vector<UiCall> calls;
    for (const auto& t : triggers)
        if (t.event == type) calls.push_back({t.target, t.method});
    if (!calls.empty()) invoke_calls(calls, game_object(), kEventNames[static_cast<int>(type)]);
    // Copied so a listener can add others without invalidating the loop; those wait for the next
    // event. The copy comes after the triggers' calls, so a listener added by one of them still
    // runs now.
    const auto copy = listeners_.list;
    for (const auto& l : copy)
        if (l.type == type) l.f(e);
}

} // namespace zk

/*
 * Delivers a named message to the components of one object, finding each handler by message name
 * and argument type.
 */
#include "engine/core/message.hpp"

#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"

namespace zk::internal {

int dispatch(GameObject& target, std::string_view name, std::type_index arg, const void* value) {
    if (target.destroyed()) return 0;
    // A handler may add components; walk a snapshot.
    std::vector<Component*> comps;
    for (auto& c : target.components())
        if (!c->destroyed()) comps.push_back(c.get());
    int handled = 0;
    // Turns null if a handler destroys the object, which ends the loop.
    Ref<GameObject> alive(&target);
    for (Component* c : comps) {
        if (!alive || c->destroyed()) break;
        const TypeInfo& type = TypeRegistry::instance().of(*c);
        if (const MessageHandler* h = type.find_handler(name, arg)) {
            try {
                h->call(*c, value);
            } catch (const std::exception& e) {
                log_error(type.name + " message '" + std::string(name) + "': " + e.what());
            }
            // A handler that threw a std::exception counts too: the error is logged and the loop
            // moves on.
            ++handled;
        }
    }
    return handled;
}

} // namespace zk::internal

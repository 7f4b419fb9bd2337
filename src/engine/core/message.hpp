#pragma once
// Named messages: send_message(object, "ApplyDamage", pack) reaches every component
// of that one object whose type registered a handler of that name for that argument
// type (the most derived handler wins). An object without one ignores it.

#include "engine/core/game_object.hpp"

#include <string_view>
#include <typeindex>

namespace zk {

namespace internal {
/// Returns how many components handled the message.
int dispatch(GameObject& target, std::string_view name, std::type_index arg, const void* value);
}

template <class A> int send_message(GameObject& target, std::string_view name, const A& arg) {
    return internal::dispatch(target, name, typeid(A), &arg);
}
inline int send_message(GameObject& target, std::string_view name) {
    return internal::dispatch(target, name, typeid(void), nullptr);
}

} // namespace zk

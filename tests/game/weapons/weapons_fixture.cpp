/*
 * Registers PackLog's handler under the message name "ApplyDamage".
 */
#include "weapons_fixture.hpp"

#include "engine/core/reflection.hpp"

ZK_REFLECT(PackLog, zk::Component) { t.message("ApplyDamage", &PackLog::ApplyDamage); }

/*
 * Registers the shared fields, which WeaponLauncher's own registration builds on by naming
 * WeaponBase as its parent, and provides the ignore-tag test.
 */
#include "game/weapons/weapon_base.hpp"

#include "engine/core/reflection.hpp"
#include "game/weapons/object_pool.hpp"

#include <algorithm>

ZK_REFLECT(WeaponBase, zk::Component) {
    t.field("Owner", &WeaponBase::Owner).field("Target", &WeaponBase::Target);
    t.field("objectPool", &WeaponBase::objectPool);
    t.field("TargetTag", &WeaponBase::TargetTag).field("IgnoreTag", &WeaponBase::IgnoreTag);
    t.field("RigidbodyProjectile", &WeaponBase::RigidbodyProjectile);
    t.field("TorqueSpeedAxis", &WeaponBase::TorqueSpeedAxis)
        .field("TorqueObject", &WeaponBase::TorqueObject);
}

// Tags must match exactly. An empty IgnoreTag lets every object pass, and TargetTag plays no part
// here.
bool WeaponBase::DoDamageCheck(const zk::GameObject& gob) const {
    return std::find(IgnoreTag.begin(), IgnoreTag.end(), gob.tag) == IgnoreTag.end();
}

/*
 * Keeps a tree of local positions, rotations and scales and works out world values on demand.
 * Setters store a local value and mark the subtree dirty; the world matrix is rebuilt when a
 * getter next reaches update_cache, which asks the parent first, so ancestors are brought up to
 * date from the top down. World-space setters convert their argument through the parent, because
 * the local pose is what is stored and the world pose is a cache. Parent and child point at each
 * other with raw pointers, and set_parent changes both ends together.
 */
#include "engine/core/transform.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace zk {

// Both flags are tested before skipping a child: one that is still dirty but had has_changed
// cleared by a reader is walked again, so the new move is reported.
void Transform::mark_dirty() {
    has_changed = true;
    dirty_ = true;
    // A child already marked needs no second walk, nor does anything below it: a
    // transform is only made clean after its parent, so below a dirty one all are dirty.
    // A move that turns and then shifts a tank (and its dozen parts) walks them once.
    for (Transform* c : children_)
        if (!(c->dirty_ && c->has_changed)) c->mark_dirty();
}

// Walks the subtree with an explicit stack, this transform included. The local scale is not saved,
// and the stored pointers require the subtree to stay alive until restore_pose.
Transform::SavedPose Transform::save_pose() {
    SavedPose s;
    s.position = local_position_;
    s.rotation = local_rotation_;
    std::vector<Transform*> stack{this};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        s.changed.emplace_back(t, t->has_changed);
        stack.insert(stack.end(), t->children_.begin(), t->children_.end());
    }
    return s;
}

void Transform::restore_pose(const SavedPose& s) {
    local_position_ = s.position;
    local_rotation_ = s.rotation;
    mark_dirty();
    // Has to follow mark_dirty, which raises has_changed across the subtree and would overwrite
    // the restored flags.
    for (const auto& [t, changed] : s.changed) t->has_changed = changed;
}

void Transform::update_cache() const {
    if (!dirty_) return;
    // Scale applies first, then rotation, then translation. A child at local x = 1 under an
    // unrotated parent at x = 10 with scale 2 lands at x = 12.
    Mat4 local = glm::translate(Mat4(1), local_position_) * glm::mat4_cast(local_rotation_) *
                 glm::scale(Mat4(1), local_scale_);
    if (parent_) {
        world_matrix_ = parent_->local_to_world() * local;
        // Rotation is composed from quaternions because the matrix also carries scale; normalizing
        // stops rounding error from building up down the chain.
        world_rotation_ = glm::normalize(parent_->rotation() * local_rotation_);
    } else {
        world_matrix_ = local;
        world_rotation_ = local_rotation_;
    }
    world_position_ = Vec3(world_matrix_[3]);
    dirty_ = false;
}

const Mat4& Transform::local_to_world() const {
    update_cache();
    return world_matrix_;
}

Vec3 Transform::position() const {
    update_cache();
    return world_position_;
}

Quat Transform::rotation() const {
    update_cache();
    return world_rotation_;
}

// Not cached: multiplies up the parent chain on every call.
Vec3 Transform::lossy_scale() const {
    return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void Transform::set_local_position(const Vec3& p) {
    local_position_ = p;
    mark_dirty();
}

void Transform::set_local_rotation(const Quat& q) {
    local_rotation_ = glm::normalize(q);
    mark_dirty();
}

void Transform::set_local_scale(const Vec3& s) {
    local_scale_ = s;
    mark_dirty();
}

// The parent's full inverse is applied, scale included: world x = 12 under an unrotated parent at
// x = 10 with scale 2 is stored as 1.
void Transform::set_position(const Vec3& p) {
    local_position_ = parent_ ? parent_->inverse_transform_point(p) : p;
    mark_dirty();
}

void Transform::set_rotation(const Quat& q) {
    local_rotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    mark_dirty();
}

void Transform::set_position_and_rotation(const Vec3& p, const Quat& q) {
    set_position(p);
    set_rotation(q);
}

Vec3 Transform::transform_point(const Vec3& p) const {
    return Vec3(local_to_world() * Vec4(p, 1));
}

Vec3 Transform::inverse_transform_point(const Vec3& p) const {
    return Vec3(glm::inverse(local_to_world()) * Vec4(p, 1));
}

// With w = 0 the translation drops out, while rotation and scale still apply.
Vec3 Transform::transform_vector(const Vec3& v) const {
    return Vec3(local_to_world() * Vec4(v, 0));
}

Vec3 Transform::inverse_transform_vector(const Vec3& v) const {
    return Vec3(glm::inverse(local_to_world()) * Vec4(v, 0));
}

// Multiplying on the left turns about the world axes, on the right about the object's own axes.
void Transform::rotate(const Vec3& e, bool world_space) {
    const Quat q = euler(e);
    if (world_space)
        set_rotation(q * rotation());
    else
        set_local_rotation(local_rotation_ * q);
}

void Transform::rotate(const Vec3& axis, float degrees, bool world_space) {
    const Quat q = angle_axis(degrees, axis);
    if (world_space)
        set_rotation(q * rotation());
    else
        set_local_rotation(local_rotation_ * q);
}

void Transform::rotate_around(const Vec3& point, const Vec3& axis, float degrees) {
    const Quat q = angle_axis(degrees, axis);
    // Swings the offset from the pivot: x = 3 turned 180 degrees about a perpendicular axis
    // through x = 1 ends at x = -1.
    set_position(point + q * (position() - point));
    set_rotation(q * rotation());
}

void Transform::translate(const Vec3& delta, bool world_space) {
    set_position(position() + (world_space ? delta : rotation() * delta));
}

void Transform::look_at(const Vec3& target, const Vec3& up) {
    const Vec3 d = target - position();
    // With the target at this position there is no direction to face, so the rotation is kept.
    if (glm::length(d) < 1e-9f) return;
    set_rotation(look_rotation(d, up));
}

void Transform::set_parent(Transform* parent, bool keep_world) {
    if (parent == parent_ || parent == this) return;
    if (parent && parent->is_child_of(*this)) return; // would make a cycle
    // The world pose is read before the links change, since afterwards these getters would answer
    // through the new parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossy_scale();
    if (Engine* e = owner_->engine()) {
        e->note_change(*owner_);
        if (parent_) e->note_change(parent_->game_object());
        if (parent) e->note_change(parent->game_object());
    }
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (keep_world) {
        // Divides per component: world scale 6 under a parent of scale 2 becomes local 3.
        local_scale_ = parent_ ? ws / parent_->lossy_scale() : ws;
        mark_dirty();
        set_position(wp);
        set_rotation(wr);
    } else {
        mark_dirty();
    }
}

// Descends one name at a time and takes the first child that matches, without backtracking to a
// later sibling of the same name. An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty() && at) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_)
            if (c->game_object().name == part) {
                next = c;
                break;
            }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

int Transform::sibling_index() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// The index counts positions after this transform is taken out: moving A to 2 in A, B, C gives B,
// C, A. Larger values clamp to the end.
void Transform::set_sibling_index(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, this);
    if (Engine* e = owner_->engine()) e->note_change(*owner_);
}

// A transform counts as its own child here, which set_parent's cycle test accepts because it has
// already ruled out that case.
bool Transform::is_child_of(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

} // namespace zk

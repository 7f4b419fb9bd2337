#pragma once
// Position, rotation and scale of an object, in a parent-child hierarchy.

#include "engine/core/object.hpp"
#include "engine/math/math.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace zk {

class GameObject;

class Transform : public Object {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& game_object() const { return *owner_; }

    // --- hierarchy
    Transform* parent() const { return parent_; }
    /// Re-parents; with `keep_world` the world pose stays where it was.
    void set_parent(Transform* parent, bool keep_world = true);
    const std::vector<Transform*>& children() const { return children_; }
    int child_count() const { return static_cast<int>(children_.size()); }
    Transform* child(int i) const { return children_.at(static_cast<size_t>(i)); }
    /// Child by name, or a path of names separated by '/'; null when absent.
    Transform* find(std::string_view path) const;
    Transform* root();
    int sibling_index() const;
    void set_sibling_index(int index);
    bool is_child_of(const Transform& ancestor) const;

    // --- local pose
    const Vec3& local_position() const { return local_position_; }
    const Quat& local_rotation() const { return local_rotation_; }
    const Vec3& local_scale() const { return local_scale_; }
    void set_local_position(const Vec3& p);
    void set_local_rotation(const Quat& q);
    void set_local_scale(const Vec3& s);
    Vec3 local_euler_angles() const { return to_euler(local_rotation_); }
    void set_local_euler_angles(const Vec3& e) { set_local_rotation(euler(e)); }

    // --- world pose
    Vec3 position() const;
    Quat rotation() const;
    /// World scale ignoring rotation skew (product of the local scales).
    Vec3 lossy_scale() const;
    void set_position(const Vec3& p);
    void set_rotation(const Quat& q);
    void set_position_and_rotation(const Vec3& p, const Quat& q);
    Vec3 euler_angles() const { return to_euler(rotation()); }
    void set_euler_angles(const Vec3& e) { set_rotation(euler(e)); }
    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    /// Local-to-world matrix (translation, rotation, scale).
    const Mat4& local_to_world() const;
    Mat4 world_to_local() const { return glm::inverse(local_to_world()); }

    // --- conversions
    Vec3 transform_point(const Vec3& p) const;
    Vec3 inverse_transform_point(const Vec3& p) const;
    Vec3 transform_direction(const Vec3& d) const { return rotation() * d; }
    Vec3 inverse_transform_direction(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 transform_vector(const Vec3& v) const;
    Vec3 inverse_transform_vector(const Vec3& v) const;

    // --- motion
    /// Rotates by Euler angles, in local axes (default) or world axes.
    void rotate(const Vec3& euler_degrees, bool world_space = false);
    void rotate(const Vec3& axis, float degrees, bool world_space = false);
    void rotate_around(const Vec3& point, const Vec3& axis, float degrees);
    void translate(const Vec3& delta, bool world_space = false);
    void look_at(const Vec3& target, const Vec3& up = kUp);

    /// Set whenever this transform or an ancestor moved; whoever cares clears it.
    bool has_changed = false;

    /// The local pose and the has_changed flags of this transform and everything below
    /// it, to be put back exactly (a viewer that moves a camera only to draw from it).
    struct SavedPose {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        std::vector<std::pair<Transform*, bool>> changed;
    };
    SavedPose save_pose();
    void restore_pose(const SavedPose& saved);

private:
    void mark_dirty();
    void update_cache() const;

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 local_position_{0};
    Quat local_rotation_{1, 0, 0, 0};
    Vec3 local_scale_{1};

    mutable bool dirty_ = true;
    mutable Mat4 world_matrix_{1};
    mutable Vec3 world_position_{0};
    mutable Quat world_rotation_{1, 0, 0, 0};
};

} // namespace zk

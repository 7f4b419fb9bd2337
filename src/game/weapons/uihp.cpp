#include "game/weapons/uihp.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/render/camera.hpp"
#include "game/cameras/tank_camera.hpp"

ZK_REFLECT(uihp, zk::Component) {}

namespace {
/// The battle camera by type, looked up once per frame for all bars of an engine: a
/// search walks every component of the scene, and a battle may carry hundreds of bars.
class BattleCameraLookup : public zk::Subsystem {
  public:
    explicit BattleCameraLookup(zk::Engine& engine) : engine_(engine) {}
    const TankCamera* get() {
        if (!searched_ || frame_ != engine_.time.frame_count) {
            searched_ = true;
            frame_ = engine_.time.frame_count;
            found_ = engine_.find_object_of_type<TankCamera>();
        }
        return found_.get();
    }

  private:
    zk::Engine& engine_;
    bool searched_ = false;
    unsigned long long frame_ = 0;
    zk::Ref<TankCamera> found_;
};
} // namespace

void uihp::update() {
    if (zk::time().frame_count % 10 != 0) return;
    const zk::Transform* view = nullptr;
    if (const TankCamera* cam = engine()->subsystem<BattleCameraLookup>().get())
        view = &cam->transform();
    else if (const zk::Camera* main = zk::Camera::main())
        view = &main->transform();
    if (view) transform().set_rotation(view->rotation());
}

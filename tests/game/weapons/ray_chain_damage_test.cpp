/*
 * Fires a hit-scan ray and builds damage chains in small engines, then checks who was hurt and
 * where the links point. RayShoot and ChainDamage do their work inside engine.tick, so a test sets
 * their fields before the first tick. Box targets carry a logging component that receives damage
 * as a message, while the ray's end point is read back from the component and its trail. Chain
 * results are read from the link objects spawned during the tick.
 */
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/renderer.hpp"
#include "game/weapons/object_pool.hpp"
#include "game/weapons/ray_chain_damage.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace {

/// Records the bare amounts its object receives.
class IntLog : public zk::Component {
  public:
    std::vector<int> amounts;
    void ApplyDamage(int a) { amounts.push_back(a); }
};

} // namespace

// Registers the handler under the message name; without it the log would have no entry to compare.
ZK_REFLECT(IntLog, zk::Component) {
    t.message("ApplyDamage", &IntLog::ApplyDamage);
}

namespace {

constexpr float kDt = 1.0f / 100;

class HitScan : public ::testing::Test {
  protected:
    void SetUp() override {
        zk::set_console_log(false);
        WeaponSystem::Pool = nullptr;
    }
    // A 2-unit cube reaches 1 unit from its centre, so a block at z = 20 turns its near face to
    // the ray at z = 19.
    zk::GameObject& block(const std::string& name, zk::Vec3 at) {
        auto& go = engine.create_object(name);
        go.transform().set_position(at);
        go.add_component<zk::BoxCollider>().size = {2, 2, 2};
        go.add_component<IntLog>();
        return go;
    }
    RayShoot& ray(zk::GameObject* owner) {
        auto& go = engine.create_object("Ray");
        go.add_component<zk::LineRenderer>();
        auto& r = go.add_component<RayShoot>();
        r.Range = 50;
        r.Damage = 12;
        r.Owner = owner;
        return r;
    }
    zk::Engine engine{zk::EngineConfig{}};
};

TEST_F(HitScan, TheRayDamagesWhatItHitsPastItsShooterAndDrawsItsTrail) {
    zk::GameObject& shooter = block("Shooter", {0, 0, 0}); // the ray starts inside it
    zk::GameObject& target = block("Target", {0, 0, 20});
    zk::GameObject& fx = engine.create_object("Fx");
    fx.set_active(false);
    RayShoot& r = ray(&shooter);
    r.Explosion = &fx;
    // A Ref turns false once its object is destroyed, so the removal can be checked without
    // touching a dead object.
    zk::Ref<zk::GameObject> carrier = &r.game_object();
    engine.tick(kDt);
    EXPECT_TRUE(shooter.get_component<IntLog>()->amounts.empty());
    ASSERT_EQ(target.get_component<IntLog>()->amounts, std::vector<int>{12});
    EXPECT_NEAR(r.AimPoint.z, 19, 1e-3f) << "the hit point on the near face";
    const auto& line = r.Trail->positions;
    ASSERT_EQ(line.size(), 2u);
    EXPECT_NEAR(line[1].z, 19, 1e-3f);
    EXPECT_NE(engine.find("Fx"), &fx) << "the explosion is spawned at the end point";
    // With the first tick this makes 96 steps, 0.96 s, and the carrier must still exist; ten more
    // reach 1.06 s, so its lifetime has to end between the two.
    for (int i = 0; i < 95; ++i)
        engine.tick(kDt);
    EXPECT_TRUE(carrier);
    for (int i = 0; i < 10; ++i)
        engine.tick(kDt);
    EXPECT_FALSE(carrier) << "without a pool it is removed after its lifetime";
}

TEST_F(HitScan, WithoutAHitTheAimPointIsTheFarEndOfTheRay) {
    RayShoot& r = ray(nullptr);
    // A quarter turn about y swings forward from +z to +x, so a range of 50 ends at (50, 0, 0).
    r.game_object().transform().set_rotation(zk::euler(0, 90, 0));
    engine.tick(kDt);
    EXPECT_NEAR(r.AimPoint.x, 50, 1e-3f);
    EXPECT_NEAR(r.AimPoint.z, 0, 1e-3f);
}

TEST_F(HitScan, EachLinkGoesToAnEverNearerTargetInFront) {
    struct Case {
        int numberChain;
        size_t links;
    };
    // A limit of 5 yields two links because only two foes qualify; a limit of 0 still yields the
    // first one.
    for (const Case& c : {Case{5, 2}, Case{0, 1}}) {
        SCOPED_TRACE(c.numberChain);
        zk::Engine e(zk::EngineConfig{});
        auto tagged = [&](zk::Vec3 at) {
            auto& go = e.create_object("Foe");
            go.tag = "Enemy";
            go.transform().set_position(at);
        };
        // The distances are 30, 40, 10, 5 and 150. Creation order matters: 30 comes first and sets
        // the bound that 40 fails and 5 beats.
        tagged({0, 0, 30});  // in front: a link
        tagged({0, 0, 40});  // not nearer than 30
        tagged({0, 0, -10}); // nearer, but behind
        tagged({3, 0, 4});   // nearer and in front: a link
        tagged({0, 0, 150}); // beyond Distance
        auto& link = e.create_object("Link");
        link.set_active(false);
        auto& go = e.create_object("Chain");
        auto& chain = go.add_component<ChainDamage>();
        chain.ChainObject = &link;
        chain.NumberChain = c.numberChain;
        e.tick(kDt);
        std::vector<zk::Vec3> dirs;
        // Spawned links share the template's name, so the template itself is left out by address.
        for (auto& o : e.objects())
            if (o->name == "Link" && o.get() != &link) dirs.push_back(o->transform().forward());
        ASSERT_EQ(dirs.size(), c.links);
        EXPECT_NEAR(dirs[0].z, 1, 1e-4f);
        if (c.links > 1) {
            // The dot product of two unit vectors is 1 only when they agree; here the direction is
            // (0.6, 0, 0.8).
            EXPECT_NEAR(glm::dot(dirs[1], glm::normalize(zk::Vec3(3, 0, 4))), 1, 1e-4f);
        }
    }
}

} // namespace

/*
 * Loads small scenes and templates written to a temporary directory and checks what the loader
 * reports and builds. A table of broken inputs goes through one parameterised test, which first
 * loads a good scene so it can show that a failed load leaves it in place. Two further tests cover
 * a faulty scene table and the way overrides and references resolve in template instances. The
 * Probe component gives them a number, an object reference and a component reference to fill from
 * JSON.
 */
#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/reflection.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {
class Probe : public Component {
public:
    float speed = 1;
    Ref<GameObject> target;
    Ref<Probe> buddy;
};
} // namespace

ZK_REFLECT(Probe, Component) {
    // These strings are the keys the JSON below uses; a renamed one would turn valid entries into
    // unknown-field errors.
    t.field("speed", &Probe::speed).field("target", &Probe::target).field("buddy", &Probe::buddy);
}

namespace {

struct BrokenCase {
    const char* what;
    const char* scene;       // contents of scenes/bad.json; null: the file is missing
    const char* file;        // expected file in the error
    const char* place;       // expected place in the error
    const char* message;     // expected part of the message
};

// A place inside parsed JSON is written as a JSON Pointer, counting list entries from 0. A slash
// inside a key is escaped as ~1, so the override key Arm/Probe.speeed appears as
// Arm~1Probe.speeed. Errors inside a template name the template's file, while a bad override names
// the scene that holds it.
const BrokenCase kBroken[] = {
    {"missing file", nullptr, "scenes/bad.json", "", "cannot read the file"},
    {"bad JSON", "{\"objects\": [\n  {\"name\": \"A\",, }\n]}", "scenes/bad.json", "line 2", "bad JSON"},
    {"unknown component", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     "scenes/bad.json", "/objects/0/components/0/type", "unknown component 'Nope'"},
    {"unknown field", R"({"objects": [{"components": [{"type": "Probe", "sped": 2}]}]})",
     "scenes/bad.json", "/objects/0/components/0/sped", "unknown field 'sped' of Probe"},
    {"wrong value type", R"({"objects": [{"components": [{"type": "Probe", "speed": "fast"}]}]})",
     "scenes/bad.json", "/objects/0/components/0/speed", "expected a number, found a string"},
    {"dangling reference", R"({"objects": [{"components": [{"type": "Probe", "target": "Ghost"}]}]})",
     "scenes/bad.json", "/objects/0/components/0/target", "no object 'Ghost' in the scene"},
    {"reference without the component",
     R"({"objects": [{"name": "A"}, {"components": [{"type": "Probe", "buddy": "A"}]}]})", "scenes/bad.json",
     "/objects/1/components/0/buddy", "object 'A' has no Probe"},
    {"unknown object key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})", "scenes/bad.json",
     "/objects/0/positon", "unknown key 'positon'"},
    {"bad vector", R"({"objects": [{"name": "A", "position": [0, 0]}]})", "scenes/bad.json",
     "/objects/0/position", "expected a list of 3 numbers"},
    {"missing template", R"({"objects": [{"template": "Absent"}]})", "templates/Absent.json", "",
     "cannot read the file"},
    {"template including itself", R"({"objects": [{"template": "Loop"}]})", "templates/Loop.json",
     "", "includes itself"},
    {"broken template field", R"({"objects": [{"template": "Typo"}]})", "templates/Typo.json",
     "/children/0/components/0/speed", "expected a number"},
    {"bad override", R"({"objects": [{"template": "Good", "overrides": {"Arm/Probe.speeed": 3}}]})",
     "scenes/bad.json", "/objects/0/overrides/Arm~1Probe.speeed", "unknown field 'speeed' of Probe"},
};

class ContentErrors : public ::testing::TestWithParam<BrokenCase> {};

} // namespace

TEST_P(ContentErrors, ReportFileAndPlaceAndKeepTheCurrentScene) {
    const BrokenCase& c = GetParam();
    test::TempContent content;
    content.write("scenes/scenes.json",
                  R"({"scenes": [{"name": "Good", "file": "good.json"}, {"name": "Bad", "file": "bad.json"}]})");
    content.write("scenes/good.json", R"({"objects": [{"name": "Survivor"}]})");
    // With a null scene nothing is written, but scenes.json still lists bad.json, so the name
    // resolves and the read itself fails.
    if (c.scene) content.write("scenes/bad.json", c.scene);
    content.write("templates/Loop.json", R"({"name": "Loop", "children": [{"template": "Loop"}]})");
    content.write("templates/Typo.json",
                  R"({"children": [{"name": "Arm", "components": [{"type": "Probe", "speed": true}]}]})");
    content.write("templates/Good.json",
                  R"({"children": [{"name": "Arm", "components": [{"type": "Probe", "target": "."}]}]})");

    Engine engine{EngineConfig{content.dir()}};
    // The loader returns an error object, empty on success, hence ASSERT_FALSE for a load that
    // must work.
    ASSERT_FALSE(engine.load_scene_now("Good"));
    auto error = engine.load_scene_now("Bad");
    ASSERT_TRUE(error) << c.what;
    EXPECT_EQ(error->file, c.file) << c.what;
    // rfind with start 0 tests for a prefix: the reported place may carry more after the expected
    // text, and an empty expected place accepts anything.
    EXPECT_EQ(error->place.rfind(c.place, 0), 0u) << c.what << ": " << error->text();
    EXPECT_NE(error->message.find(c.message), std::string::npos) << c.what << ": " << error->text();
    EXPECT_EQ(engine.scene_name(), "Good");
    EXPECT_NE(engine.find("Survivor"), nullptr) << "the current scene stays";
    EXPECT_EQ(engine.objects().size(), 1u) << "nothing of the broken scene was added";

    // The same failure through the frame loop: logged, and the scene stays.
    engine.load_scene("Bad");
    // load_scene only requests the change; the tick carries it out and meets the error.
    engine.tick(0.01f);
    EXPECT_EQ(engine.scene_name(), "Good");
}

INSTANTIATE_TEST_SUITE_P(Table, ContentErrors, ::testing::ValuesIn(kBroken),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so "bad
                             // JSON" becomes bad_JSON. Descriptions must stay distinct after this
                             // replacement, because duplicate names are rejected.
                             std::string n = info.param.what;
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Content, UnknownSceneNameAndBadTable) {
    test::TempContent content;
    // The entry has a name but no file, which makes the table itself faulty; the content object
    // keeps that error, and loading by that name then fails as unknown.
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "Only"}]})");
    Engine engine{EngineConfig{content.dir()}};
    ASSERT_TRUE(engine.content().table_error());
    EXPECT_EQ(engine.content().table_error()->place, "/scenes/0");
    auto e = engine.load_scene_now("Only");
    ASSERT_TRUE(e);
    EXPECT_NE(e->message.find("unknown scene name 'Only'"), std::string::npos);
}

TEST(Content, TemplatesWithOverridesAndInternalReferences) {
    test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "S", "file": "s.json"}]})");
    content.write("templates/Rig.json", R"({
        "components": [{"type": "Probe", "target": "Arm", "speed": 2}],
        "children": [{"name": "Arm", "position": [0, 1, 0], "components": [{"type": "Probe"}]}]})");
    // An override key is an optional child path, then component.field: Probe.speed addresses the
    // instance's root, Arm/Probe.target its child, and GameObject.active the object itself. Right
    // gets a second Probe beside the template's own, with a buddy that refers to the template
    // rather than to an object in the scene.
    content.write("scenes/s.json", R"({"objects": [
        {"name": "Beacon"},
        {"template": "Rig", "name": "Left", "position": [-5, 0, 0],
         "overrides": {"Probe.speed": 7, "Arm/Probe.target": "Beacon", "Arm/GameObject.active": false}},
        {"template": "Rig", "name": "Right", "position": [5, 0, 0],
         "components": [{"type": "Probe", "buddy": {"template": "Rig"}}]}]})");
    Engine engine{EngineConfig{content.dir()}};
    ASSERT_FALSE(engine.load_scene_now("S"));
    GameObject* left = engine.find("Left");
    GameObject* right = engine.find("Right");
    ASSERT_TRUE(left && right);
    auto* lp = left->get_component<Probe>();
    EXPECT_EQ(lp->speed, 7);
    EXPECT_EQ(right->get_component<Probe>()->speed, 2) << "an override changes one instance only";
    EXPECT_EQ(lp->target.get(), &left->transform().find("Arm")->game_object()) << "internal reference points at the copy";
    EXPECT_EQ(left->transform().find("Arm")->game_object().get_component<Probe>()->target.get(), engine.find("Beacon"));
    EXPECT_FALSE(left->transform().find("Arm")->game_object().active_self());
    auto probes = right->get_components<Probe>();
    // Index 0 comes from the template and index 1 from the scene's component list.
    ASSERT_EQ(probes.size(), 2u);
    ASSERT_TRUE(probes[1]->buddy);
    EXPECT_EQ(probes[1]->buddy->game_object().template_name(), "Rig") << "a template reference reaches the template";
    // Spawning the template at run time gives a fresh, live copy.
    GameObject* spawned = engine.spawn_template("Rig");
    ASSERT_NE(spawned, nullptr);
    EXPECT_TRUE(spawned->get_component<Probe>()->is_active_and_enabled());
    EXPECT_EQ(engine.spawn_template("Nothing"), nullptr);
}

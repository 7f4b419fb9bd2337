// Maps as data: the "map" section of a scene expanded by the loader into terrain, water,
// the battle's shared parts and placements, and its errors naming the file and place.

#include "engine/content/content.hpp"
#include "engine/content/map.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/render/terrain.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cmath>
#include <string>

namespace {

/// A content folder with a one-scene table whose scene file is `scene`.
struct MapContent {
    // Lays down what the tests refer to by name: scene "M" in m.json, the template "Post" with a
    // box collider and a child "Top", and the part "base" with "Hq" at height 2 and a "Canvas"
    // that gets a "Panel". An engine reads these files when it loads the scene, so they have to be
    // written first.
    explicit MapContent(const std::string& scene) {
        content.write("scenes/scenes.json", R"({"scenes": [{"name": "M", "file": "m.json"}]})");
        content.write("templates/Post.json",
                      R"({"components": [{"type": "BoxCollider"}], "children": [{"name": "Top"}]})");
        content.write("maps/parts/base.json",
                      R"({"objects": [{"name": "Hq", "position": [0, 2, 0]}, {"name": "Canvas"}],
                          "children": {"Canvas": [{"name": "Panel"}]}})");
        content.write("scenes/m.json", scene);
    }
    // A test declares its MapContent before its engines, so the folder outlives each engine that
    // was opened on it.
    zk::test::TempContent content;
};

// A bare "terrain" member without outer braces, to be spliced into a larger map. It has to end
// with the terrain's closing brace, because the case with too many trees cuts off exactly that
// last character to append another key.
const char* const kGround = R"("terrain": {"size": 100, "height": 10, "resolution": 33, "generator": "hills", "seed": 3})";

TEST(MapFormat, PlacementsStandOnTheGeneratedGroundAndScattersFollowTheirSeed) {
    // A move is [x, z, turn in degrees], so Hq goes to x 12, z -20 and faces 90. A spot in "at"
    // may add a turn and a scale: the first gate turns 45, the second has turn 0 and scale 2.
    MapContent m(std::string(R"({"map": {)") + kGround + R"(,
        "battle": {"parts": ["base"], "move": {"Hq": [12, -20, 90]}},
        "place": [
          {"template": "Post", "name": "Gate", "at": [[30, 30, 45], [-30, 10, 0, 2]], "lift": 1},
          {"template": "Post", "name": "Pole", "line": {"from": [-40, -40], "to": [40, -40], "count": 5}},
          {"template": "Post", "name": "Rock", "scatter": {"count": 20, "area": [-45, -45, 45, 45], "seed": 9,
                                                           "clear": [[0, 0, 20]]}}]}})");
    zk::Engine engine{zk::EngineConfig{m.content.dir()}};
    auto error = engine.load_scene_now("M");
    ASSERT_FALSE(error) << error->text();
    zk::Terrain* terrain = zk::Terrain::active_terrain();
    ASSERT_NE(terrain, nullptr);
    // One height for each grid point: 33 along each side makes 1089.
    EXPECT_EQ(terrain->heights.size(), 33u * 33u);
    EXPECT_NE(terrain->game_object().get_component<zk::TerrainCollider>(), nullptr);

    // Reads the ground under the object's own x and z, so the checks below compare against the
    // generated hills and hold no fixed heights.
    auto ground = [&](const zk::GameObject* go) { return terrain->sample_height(go->transform().position()); };
    // A single placement keeps its name; a list numbers them. The part's own height is a
    // lift above the ground where the battle moves it.
    const zk::GameObject* hq = engine.find("Hq");
    ASSERT_TRUE(hq);
    // The 2 is Hq's own y in the part; the move gives only x and z, so the ground at the new place
    // is added to it.
    EXPECT_NEAR(hq->transform().position().y, ground(hq) + 2, 0.05f);
    EXPECT_NEAR(hq->transform().local_euler_angles().y, 90, 0.01f);
    EXPECT_TRUE(engine.find("Canvas/Panel")) << "a part adds children to objects placed before it";
    const zk::GameObject* gate1 = engine.find("Gate1");
    const zk::GameObject* gate2 = engine.find("Gate2");
    ASSERT_TRUE(gate1 && gate2);
    EXPECT_TRUE(engine.find("Gate1/Top")) << "a placement is the whole template";
    // Flat-ish hills: the post stands at most a little below the ground at its centre
    // (the lowest corner of its footprint), plus its lift.
    EXPECT_NEAR(gate1->transform().position().y, ground(gate1) + 1, 0.6f);
    // The scale is the optional fourth number of the second spot.
    EXPECT_NEAR(gate2->transform().lossy_scale().x, 2, 1e-4f);
    // A line spaces its posts evenly and turns them along it.
    for (int i = 1; i <= 5; ++i) {
        // Five posts over 80 units leave four gaps of 20, so x runs -40, -20, 0, 20, 40. The line
        // heads towards +x, which is a turn of 90 from the default forward of +z.
        const zk::GameObject* pole = engine.find("Pole" + std::to_string(i));
        ASSERT_TRUE(pole) << i;
        EXPECT_NEAR(pole->transform().position().x, -40 + 20 * (i - 1), 1e-3f);
        EXPECT_NEAR(pole->transform().local_euler_angles().y, 90, 0.01f);
    }
    // The scatter makes its count, keeps out of the clear circle and lands where the same
    // seed always puts it.
    std::vector<zk::Vec3> rocks;
    for (int i = 1; i <= 20; ++i) {
        const zk::GameObject* rock = engine.find("Rock" + std::to_string(i));
        ASSERT_TRUE(rock) << i;
        const zk::Vec3 p = rock->transform().position();
        // The clear circle is [x, z, radius], here 20 around the origin, so the distance is taken
        // on the ground plane and height plays no part.
        EXPECT_GT(std::hypot(p.x, p.z), 20.0f) << i;
        EXPECT_LE(std::abs(p.x), 45.0f);
        rocks.push_back(p);
    }
    // With Rock1 to Rock20 found above, this shows that the count is met exactly and not exceeded.
    EXPECT_FALSE(engine.find("Rock21"));
    // A second engine reads the same files from scratch. Positions are compared for exact
    // equality, so any random draw that is added, dropped or reordered between loads shows up
    // here.
    zk::Engine again{zk::EngineConfig{m.content.dir()}};
    ASSERT_FALSE(again.load_scene_now("M"));
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(again.find("Rock" + std::to_string(i))->transform().position(), rocks[static_cast<size_t>(i - 1)]);
}

TEST(MapFormat, AHeightImageGivesTheGround) {
    // A 4x4 image brightening from west to east; resampled onto a 4x4 grid.
    MapContent m(R"({"map": {"terrain": {"size": 60, "height": 20, "resolution": 4, "height_image": "ramp"}}})");
    // One grey byte per pixel, row by row. The columns hold 0, 85, 170 and 255, which read back as
    // 0, 1/3, 2/3 and 1 of the full height. Image and grid are both 4 by 4, so each sample should
    // meet one pixel without blending.
    unsigned char px[16];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px[y * 4 + x] = static_cast<unsigned char>(x * 85);
    std::filesystem::create_directories(m.content.dir() / "maps");
    // The last argument is the length of a row in bytes: 4 pixels of one channel. The map's "ramp"
    // stands for maps/ramp.png, which has to exist before the scene loads.
    ASSERT_TRUE(stbi_write_png((m.content.dir() / "maps/ramp.png").string().c_str(), 4, 4, 1, px, 4));
    zk::Engine engine{zk::EngineConfig{m.content.dir()}};
    auto error = engine.load_scene_now("M");
    ASSERT_FALSE(error) << error->text();
    zk::Terrain* terrain = zk::Terrain::active_terrain();
    ASSERT_TRUE(terrain);
    // Samples are fractions from 0 to 1; the terrain's height of 20 is not multiplied in.
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 4; ++x) EXPECT_NEAR(terrain->height_sample(x, z), x * 85 / 255.0f, 1e-3f) << x << "," << z;
    // The terrain's position is its low corner, so a size of 60 puts it at -30.
    EXPECT_NEAR(terrain->transform().position().x, -30, 1e-4f) << "the map is centred on the origin";
}

TEST(MapFormat, EveryGeneratorGivesItsOwnGroundInRange) {
    struct Case {
        const char* settings;
        bool edge_low; // the border lies below the middle (island, basin floors are the other way)
    };
    const Case cases[] = {
        {R"({"generator": "hills", "seed": 2, "flat_centre": 0.2})", false},
        {R"({"generator": "island", "seed": 2, "radius": 0.7, "flat_centre": 0.1, "flat_level": 0.25})", true},
        {R"({"generator": "dunes", "seed": 2})", false},
        {R"({"generator": "valley", "seed": 2, "flat_centre": 0})", false},
        {R"({"generator": "basin", "seed": 2, "flat_centre": 0})", false},
        {R"({"generator": "plain", "seed": 2})", false},
    };
    // Keeps the heights of the earlier cases so that each new one can be compared with all before
    // it. The seed is 2 throughout, so a differing seed cannot be what sets them apart.
    std::vector<std::vector<float>> all;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        std::vector<float> h;
        // The result is an error text, empty on success; the heights come back through the last
        // argument.
        ASSERT_EQ(zk::generate_heights(nlohmann::json::parse(c.settings), 33, h), "");
        ASSERT_EQ(h.size(), 33u * 33u);
        // The limits start at the wrong ends of the range so that samples pull them apart. Heights
        // wholly above 1 still raise hi past 1, and heights wholly below 0 still pull lo under 0,
        // so the checks catch both.
        float lo = 1, hi = 0;
        for (float v : h) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_GE(lo, 0.0f);
        EXPECT_LE(hi, 1.0f);
        EXPECT_GT(hi - lo, 0.05f) << "some relief";
        if (c.edge_low) {
            EXPECT_LT(h[0], 0.02f) << "the corner is sea floor";
            // Row 16, column 16 is the exact middle of a grid numbered 0 to 32, inside the flat
            // centre that "flat_level" sets to 0.25.
            EXPECT_NEAR(h[16 * 33 + 16], 0.25f, 0.02f) << "the middle is the island's flat land";
        }
        for (const auto& other : all) EXPECT_NE(other, h) << "each generator its own shape";
        all.push_back(h);
    }
    std::vector<float> h;
    // A failure comes back as text in the return value, so it is searched for the part that
    // matters.
    EXPECT_NE(zk::generate_heights(nlohmann::json::parse(R"({"generator": "craters"})"), 9, h).find("unknown generator"),
              std::string::npos);
}

TEST(MapFormat, ErrorsNameTheFileAndThePlaceInTheMap) {
    struct Case {
        const char* what;
        std::string map;
        const char* file;
        const char* place;
        const char* message;
    };
    const std::string g = kGround;
    // A place is a JSON pointer into the file: list positions count from 0, and a slash inside a
    // key is written ~1, as in "Ghost~1Light.intensity". The last case multiplies two scales of
    // 3e38 that each fit a float, while their product does not, so the error names the whole spot
    // and not one number.
    const Case cases[] = {
        {"unknown generator", R"({"terrain": {"generator": "craters"}})", "scenes/m.json", "/map/terrain/generator",
         "unknown generator 'craters'"},
        {"unknown key", R"({"terrain": {"hieght": 3}})", "scenes/m.json", "/map/terrain/hieght", "unknown key"},
        {"bad spot", "{" + g + R"(, "place": [{"template": "Post", "at": [[1, 2], [3]]}]})", "scenes/m.json",
         "/map/place/0/at/1", "expected [x, z]"},
        {"placement without spots", R"({"place": [{"template": "Post"}]})", "scenes/m.json", "/map/place/0",
         "needs \"at\""},
        {"bad field in a placed object",
         R"({"place": [{"template": "Post", "at": [[0, 0]], "overrides": {"BoxCollider.sise": 1}}]})",
         "scenes/m.json", "/map/place/0/at/0/overrides/BoxCollider.sise", "unknown field 'sise'"},
        {"missing part", R"({"battle": {"parts": ["nope"]}})", "scenes/m.json", "/map/battle/parts/0",
         "no part 'nope'"},
        {"move of an object not there", R"({"battle": {"parts": ["base"], "move": {"Tower": [0, 0]}}})",
         "scenes/m.json", "/map/battle/move/Tower", "no object 'Tower'"},
        {"set on an object not there", R"({"battle": {"set": {"Ghost/Light.intensity": 2}}})", "scenes/m.json",
         "/map/battle/set/Ghost~1Light.intensity", "no object 'Ghost'"},
        {"bad height image", R"({"terrain": {"height_image": "absent"}})", "scenes/m.json", "/map/terrain/height_image",
         "maps/absent.png: cannot read the image"},
        {"bad look colour", R"({"look": {"sky": [1, 2]}})", "scenes/m.json", "/map/look/sky", "expected a list of 3"},
        // Counts and sizes far beyond an int are refused like any other out of range.
        {"resolution beyond an int", R"({"terrain": {"resolution": 1e30}})", "scenes/m.json", "/map/terrain/resolution",
         "expected 2..513"},
        {"too many trees", "{" + g.substr(0, g.size() - 1) + R"(, "trees": 1e30}})", "scenes/m.json",
         "/map/terrain/trees", "expected 0..20000 trees"},
        {"scatter count beyond an int", R"({"place": [{"template": "Post", "scatter": {"count": -1e30}}]})",
         "scenes/m.json", "/map/place/0/scatter/count", "expected 0..5000"},
        {"spot beyond a float", R"({"place": [{"template": "Post", "at": [[0, 1e39]]}]})", "scenes/m.json",
         "/map/place/0/at/0/1", "the number 1e+39 is out of range for a float"},
        {"scale times spot beyond a float",
         R"({"place": [{"template": "Post", "scale": [3e38, 1, 1], "at": [[0, 0, 0, 3e38, 1, 1]]}]})", "scenes/m.json",
         "/map/place/0/at/0", "out of range for a float"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a folder and an engine of its own, so nothing left from one failed load
        // can affect the next.
        MapContent m(R"({"map": )" + c.map + "}");
        zk::Engine engine{zk::EngineConfig{m.content.dir()}};
        auto error = engine.load_scene_now("M");
        ASSERT_TRUE(error);
        EXPECT_EQ(error->file, c.file);
        EXPECT_EQ(error->place, c.place);
        // File and place must match exactly, but the message only has to contain the expected
        // words, so its wording can grow without breaking the table.
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
    // A broken part names its own file.
    MapContent m(R"({"map": {"battle": {"parts": ["broken"]}}})");
    // Written after the folder is set up but before the engine is made. The map uses this part
    // alone, so no object "Nowhere" exists for the children to join.
    m.content.write("maps/parts/broken.json", R"({"children": {"Nowhere": [{"name": "X"}]}})");
    zk::Engine engine{zk::EngineConfig{m.content.dir()}};
    auto error = engine.load_scene_now("M");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->file, "maps/parts/broken.json");
    // The pointer starts at the root of the part's own file, not at the map entry that asked for
    // the part.
    EXPECT_EQ(error->place, "/children/Nowhere");
}

} // namespace

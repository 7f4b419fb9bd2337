// Content that asks for too much or holds numbers no value can take: each is a content
// error naming the file, the place and the limit, never a crash, a hang or a silent
// wrong value.

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

using namespace zk;

namespace {

// With n = 20000 this builds the deeply nested scenes below; n = 0 gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct LimitCase {
    std::string what;
    std::string scene; // scenes/s.json
    std::string place; // expected start of the error's place
    std::string message;
};

} // namespace

TEST(ContentLimits, HostileScenesAreErrorsNamingWhatWasWrong) {
    const LimitCase cases[] = {
        {"number too large for a double",
         R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})", "line 1",
         "the number 1e999 is too large"},
        {"whole number too large for a double",
         R"({"objects": [{"layer": 1)" + std::string(400, '0') + "}]}", "line 1", "is too large"},
        {"position beyond a float", R"({"objects": [{"name": "A", "position": [1e308, 0, 0]}]})",
         "/objects/0/position", "out of range for a float"},
        {"field beyond a float",
         R"({"objects": [{"components": [{"type": "Spinner", "speed": [0, -1e39, 0]}]}]})",
         "/objects/0/components/0/speed", "out of range for a float"},
        {"layer beyond 32 bits", R"({"objects": [{"name": "A", "layer": 4294967296}]})",
         "/objects/0/layer", "expected a layer number 0..31"},
        {"integer field beyond int",
         R"({"objects": [{"components": [{"type": "Ticker", "count": 1e18}]}]})",
         "/objects/0/components/0/count", "expected an integer in -2147483648..2147483647"},
        {"children 20000 deep",
         R"({"objects": [)" + repeat(R"({"children": [)", 20000) + "{}" + repeat("]}", 20000) +
             "]}",
         "line 1", "nested more than 64 lists and objects deep"},
        {"field value 20000 deep",
         R"({"objects": [{"components": [{"type": "Ticker", "text": )" + repeat("[", 20000) +
             repeat("]", 20000) + "}]}]}",
         "line 1", "nested more than 64"},
    };
    test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "S", "file": "s.json"}]})");
    for (const auto& c : cases) {
        content.write("scenes/s.json", c.scene);
        // Each case overwrites the same scene file and loads it in a fresh engine, so nothing from
        // the case before can affect the result.
        Engine engine{EngineConfig{content.dir()}};
        auto e = engine.load_scene_now("S");
        // A result that tests true is an error, and success gives an empty one. The assertion has
        // to stop the test here because the next lines dereference `e`.
        ASSERT_TRUE(e) << c.what;
        EXPECT_EQ(e->file, "scenes/s.json") << c.what;
        EXPECT_EQ(e->place.rfind(c.place, 0), 0u) << c.what << ": " << e->text();
        EXPECT_NE(e->message.find(c.message), std::string::npos) << c.what << ": " << e->text();
    }
}

TEST(ContentLimits, TemplatesThatMultiplyStopAtTheObjectLimit) {
    // 26 small templates, each placing the next twice, would make 2^26 objects.
    test::TempContent content;
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "S", "file": "s.json"}]})");
    content.write("scenes/s.json", R"({"objects": [{"template": "T0"}]})");
    // Writes T0 to T25; T26 is written separately as the leaf that ends the chain. Level k is
    // placed 2^k times, so T10 alone would already appear 1024 times.
    for (int i = 0; i < 26; ++i) {
        const std::string next = "T" + std::to_string(i + 1);
        content.write("templates/T" + std::to_string(i) + ".json",
                      R"({"children": [{"template": ")" + next + R"("}, {"template": ")" + next +
                          R"("}]})");
    }
    content.write("templates/T26.json", R"({"name": "Leaf"})");
    Engine engine{EngineConfig{content.dir()}};
    auto e = engine.load_scene_now("S");
    ASSERT_TRUE(e);
    // Only the start of the file name is checked, so the test does not depend on which template
    // reaches the limit.
    EXPECT_EQ(e->file.rfind("templates/T", 0), 0u) << e->text();
    EXPECT_NE(e->message.find("more than " + std::to_string(kMaxSceneObjects) + " objects"),
              std::string::npos)
        << e->text();
}

TEST(ContentLimits, LongTemplateChainsAndCyclesAreErrors) {
    test::TempContent content;
    content.write(
        "scenes/scenes.json",
        R"({"scenes": [{"name": "Chain", "file": "chain.json"}, {"name": "Cycle", "file": "cycle.json"},
                                 {"name": "Short", "file": "short.json"}]})");
    content.write("scenes/chain.json", R"({"objects": [{"template": "C0"}]})");
    content.write("scenes/short.json", R"({"objects": [{"template": "C9990"}]})");
    content.write("scenes/cycle.json", R"({"objects": [{"template": "A"}]})");
    // C0 leads through C1 and so on to C10000, a chain of 10001 templates. The Short scene enters
    // the same files at C9990 and so passes through only 11, which shows that depth is counted
    // from where the scene enters.
    for (int i = 0; i < 10000; ++i)
        content.write("templates/C" + std::to_string(i) + ".json",
                      R"({"children": [{"template": "C)" + std::to_string(i + 1) + R"("}]})");
    content.write("templates/C10000.json", R"({"name": "End"})");
    content.write("templates/A.json", R"({"children": [{"template": "B"}]})");
    content.write("templates/B.json", R"({"children": [{"template": "A"}]})");
    Engine engine{EngineConfig{content.dir()}};
    auto chain = engine.load_scene_now("Chain");
    ASSERT_TRUE(chain);
    EXPECT_NE(chain->message.find("more than " + std::to_string(kMaxTemplateDepth) + " deep"),
              std::string::npos)
        << chain->text();
    // A and B place each other. The error must name the cycle, not merely report that the depth
    // limit was reached.
    auto cycle = engine.load_scene_now("Cycle");
    ASSERT_TRUE(cycle);
    EXPECT_NE(cycle->message.find("includes itself"), std::string::npos) << cycle->text();
    EXPECT_FALSE(engine.load_scene_now("Short")) << "a chain within the limit loads";
    // Neither the scene nor the template gives a name, so the object is found under the name of
    // its template.
    EXPECT_NE(engine.find("C9990"), nullptr);
}

TEST(ContentLimits, JsonReaderReportsLineAndColumn) {
    auto e = parse_json("{\n  \"a\": [1,\n  -1e400]}", "x.json");
    ASSERT_TRUE(std::holds_alternative<ContentError>(e));
    // Lines and columns count from 1, and the place is where the number begins: two spaces come
    // before -1e400 on the third line.
    EXPECT_EQ(std::get<ContentError>(e).place, "line 3, column 3");
    // The escaped quote must not end the string, or the brackets after it would be read as lists.
    // The numbers are extremes that still fit: 18446744073709551615 is 2^64 - 1, the largest
    // unsigned 64-bit value.
    auto ok = parse_json(
        R"({"s": "\"[[[[ inside a string ]", "n": [1e308, -0.5, 18446744073709551615]})", "y.json");
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(ok)) << std::get<ContentError>(ok).text();
    EXPECT_FALSE(first_invalid_utf8("plain, 中文, 🙂"));
    // The result is a byte offset from 0: 'a' and 'b' are 0 and 1, so the bad byte is at 2. For a
    // bad sequence of several bytes, as below, it is the offset of the first.
    EXPECT_EQ(first_invalid_utf8("ab\xff"), 2u);
    EXPECT_EQ(first_invalid_utf8("\xed\xa0\x80"), 0u) << "a UTF-16 surrogate is not UTF-8";
    EXPECT_EQ(first_invalid_utf8("\xc0\xaf"), 0u) << "an overlong form is not UTF-8";
}

/*
 * Checks the path of a translated text from the device language to the screen. The system language
 * picks one of two language files, the file is parsed into a table of keys and texts plus a list
 * of errors, a manager holds that table, and a UI component fills its element from it by key. The
 * run's manager is one shared object, so tests that use it force the language first and forget the
 * manager afterwards. The last test reads the project's real language files and sprites.
 */
#include "game/menus/localization_manager.hpp"
#include "game/menus/localization_ui.hpp"

#include "engine/content/content.hpp"
#include "engine/core/engine.hpp"
#include "engine/sim/value_path.hpp"
#include "engine/ui/graphic.hpp"
#include "support/temp_content.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Opened as binary so that the image bytes are copied unchanged. A file that cannot be opened
// gives an empty string.
std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// Sets ZOLVEK_LANGUAGE and forgets the run's manager for one test, then restores both.
class ForcedLanguage {
public:
    // The old value is copied into a string before setenv, which may invalidate the pointer from
    // getenv. The reset drops a manager made earlier, so the next GetSingleton builds one for the
    // forced language.
    explicit ForcedLanguage(const char* language) {
        if (const char* old = std::getenv("ZOLVEK_LANGUAGE")) old_ = old;
        setenv("ZOLVEK_LANGUAGE", language, 1);
        LocalizationManager::ResetSingleton();
    }
    // Resetting again keeps a manager built for the forced language from reaching a later test.
    ~ForcedLanguage() {
        setenv("ZOLVEK_LANGUAGE", old_.c_str(), 1);
        LocalizationManager::ResetSingleton();
    }

private:
    std::string old_;
};

} // namespace

TEST(LanguageRule, OnlySimplifiedAndGenericChineseGiveChinese) {
    const std::pair<const char*, const char*> cases[] = {
        {"ChineseSimplified", "chinese"},   {"Chinese", "chinese"}, {"ChineseTraditional", "american"},
        {"English", "american"},            {"Japanese", "american"}, {"Unknown", "american"},
        {"chinese", "american"} /* names are case-sensitive */, {"", "american"},
    };
    for (const auto& [system, expected] : cases) EXPECT_EQ(language_for_system_language(system), expected) << system;

    LocalizationManager zh("ChineseSimplified"), en("ChineseTraditional");
    EXPECT_STREQ(pick_language(&zh, "开", "open"), "开");
    EXPECT_STREQ(pick_language(&en, "开", "open"), "open");
    // Without a manager the English text is used.
    EXPECT_STREQ(pick_language(nullptr, "开", "open"), "open");
    // This sets the language directly, past the mapping tested above, so the capital letter is
    // enough to fall back to English.
    zh.Language("Chinese"); // the rule compares exactly with "chinese"
    EXPECT_STREQ(pick_language(&zh, "开", "open"), "open");
}

TEST(LanguageFile, LinesGiveKeyAndTextUpToASecondEquals) {
    struct Case {
        const char* text;
        // The comparator is part of the map's type, so it has to match the table's for the two to
        // be compared.
        std::map<std::string, std::string, std::less<>> expected;
    };
    // Lines are split at the line feed alone. None of the texts ends with one, because that would
    // count as an empty last line and be reported.
    const Case cases[] = {
        {"k=t", {{"k", "t"}}},
        {"k=t=u", {{"k", "t"}}},
        {"k=t\r\nj=v\r", {{"k", "t\r"}, {"j", "v\r"}}}, // a carriage return stays in the text
        {"k=", {{"k", ""}}},
        {"=t", {{"", "t"}}},
        {"Menu_Start=开始游戏\nMenu_Quit=退出 游戏", {{"Menu_Start", "开始游戏"}, {"Menu_Quit", "退出 游戏"}}},
    };
    for (const auto& c : cases) {
        const LanguageTable t = parse_language_file(c.text, "Localization/american");
        EXPECT_EQ(t.entries, c.expected) << c.text;
        // The message is only built when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(t.errors.empty()) << c.text << ": " << t.errors.front().text();
    }
}

TEST(LanguageFile, MalformedLinesAreReportedWithFileAndLineAndTheRestIsKept) {
    // Counted from 1, the lines are a=1, the one without an equals sign, an empty one, b=2, the
    // repeated a=3 and c=4, and the final line feed opens an empty seventh.
    const LanguageTable t = parse_language_file("a=1\nno equals sign\n\nb=2\na=3\nc=4\n", "Localization/chinese");
    EXPECT_EQ(t.entries, (std::map<std::string, std::string, std::less<>>{{"a", "1"}, {"b", "2"}, {"c", "4"}}));
    std::vector<std::string> errors;
    for (const auto& e : t.errors) errors.push_back(e.text());
    // Fatal, because the checks below index into the list.
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0], "Localization/chinese: line 2: no '=' between a key and its text");
    EXPECT_EQ(errors[1], "Localization/chinese: line 3: empty line");
    EXPECT_EQ(errors[2], "Localization/chinese: line 5: key 'a' repeats line 1; the first one stays");
    EXPECT_EQ(errors[3], "Localization/chinese: line 7: empty line at the end (the last line has no line feed)");

    // An empty file gets its own message without a line number. at() throws if no error was
    // reported, where [] would be undefined.
    EXPECT_EQ(parse_language_file("", "f").errors.at(0).text(), "f: the file is empty");
}

TEST(LocalizationManager, LoadsTheChosenLanguageFileAndLogsItsErrors) {
    zk::test::TempContent content;
    content.write("Localization/chinese", "Menu_Start=开始游戏\nbroken\nMenu_Quit=退出游戏");
    content.write("Localization/american", "Menu_Start=Start");
    // The managers below are given only a language and no folder, so the engine with this content
    // has to exist before them.
    zk::Engine engine(zk::EngineConfig{content.dir(), 1, true});
    std::vector<std::string> logged;
    engine.on_event = [&](const zk::EngineEvent& e) {
        if (e.level == zk::LogLevel::Error) logged.push_back(e.text);
    };

    LocalizationManager zh("Chinese");
    EXPECT_EQ(zh.Language(), "chinese");
    // Fatal on a null result, before the next line dereferences one.
    ASSERT_NE(zh.GetTextUI("Menu_Quit"), nullptr) << "lines after the broken one still load";
    EXPECT_EQ(*zh.GetTextUI("Menu_Start"), "开始游戏");
    EXPECT_EQ(zh.GetTextUI("Menu_Missing"), nullptr);
    EXPECT_EQ(zh.GetTextUI(""), nullptr);
    // The whole list is compared, so the broken line is logged exactly once and the two lookups
    // that found nothing have logged no error.
    EXPECT_EQ(logged, std::vector<std::string>{"Localization/chinese: line 2: no '=' between a key and its text"});

    LocalizationManager en("ChineseTraditional");
    EXPECT_EQ(en.Language(), "american");
    EXPECT_EQ(*en.GetTextUI("Menu_Start"), "Start");
    EXPECT_TRUE(en.errors().empty());

    // Removed only after the English manager above has loaded, so the same language can be tried
    // again without its file.
    std::filesystem::remove(content.dir() / "Localization" / "american");
    LocalizationManager missing("English");
    // The language stays chosen even though its table is empty.
    EXPECT_EQ(missing.Language(), "american");
    EXPECT_TRUE(missing.mLanguageDict.empty());
    ASSERT_EQ(missing.errors().size(), 1u);
    EXPECT_EQ(missing.errors()[0].text(), "Localization/american: cannot read the language file");
}

TEST(LocalizationManager, TheRunsManagerFollowsTheDeviceLanguageAndIsReadableByTheHarness) {
    zk::test::TempContent content;
    content.write("Localization/chinese", "Menu_Start=开始游戏");
    zk::Engine engine(zk::EngineConfig{content.dir(), 1, true});
    // Has to come before the first GetSingleton call, which builds the manager for the language in
    // force at that moment.
    ForcedLanguage forced("ChineseSimplified");
    LocalizationManager* lomg = LocalizationManager::GetSingleton();
    EXPECT_EQ(LocalizationManager::GetSingleton(), lomg) << "one manager per run";
    EXPECT_EQ(lomg->Language(), "chinese");
    EXPECT_EQ(*lomg->GetTextUI("Menu_Start"), "开始游戏");
    auto value = zk::read_value(engine, "LocalizationManager.Language");
    // The result holds either the value or something else in its place, so the type is checked
    // before std::get, which would throw on the wrong one.
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(value));
    EXPECT_EQ(std::get<nlohmann::json>(value), "chinese");
}

TEST(LocalizationUI, FillsTextOrTheEnglishSpriteWhenCreated) {
    zk::test::TempContent content;
    content.write("Localization/chinese", "Menu_Start=开始游戏\nHUD_Fire=开火");
    // A real picture is needed here because the sprite is only set when the file is a valid image;
    // the money sprite below is plain text to show the opposite case.
    const auto real_sprite = std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content/texture/number_kill_en.png";
    content.write("texture/number_kill_en.png", read_file(real_sprite));
    content.write("texture/number_money_en.png", "not an image");
    content.write("scenes/scenes.json", R"({"scenes": [{"name": "Menu", "file": "menu.json"}]})");
    content.write("scenes/menu.json", R"({"objects": [
        {"name": "Start", "components": [{"type": "Text", "text": "scene text"},
                                         {"type": "LocalizationUI", "UIKey": "Menu_Start"}]},
        {"name": "Unknown", "components": [{"type": "Text", "text": "scene text"},
                                           {"type": "LocalizationUI", "UIKey": "Menu_Nothing"}]},
        {"name": "Kills", "components": [{"type": "Image"}, {"type": "LocalizationUI", "UIKey": "number_kill"}]},
        {"name": "Money", "components": [{"type": "Image", "sprite": "old"},
                                         {"type": "LocalizationUI", "UIKey": "number_money"}]},
        {"name": "Aiming", "components": [{"type": "Image"}, {"type": "LocalizationUI", "UIKey": "Play_Text_Aiming"}]}]})");
    zk::Engine engine(zk::EngineConfig{content.dir(), 1, true});
    // Must be in place before the scene loads, since the components fill their elements as they
    // are created and no tick runs before the checks.
    ForcedLanguage forced("ChineseSimplified"); // the sprite is the English one in both languages
    ASSERT_FALSE(engine.load_scene_now("Menu"));

    // A null pointer means that the element is not checked, while an empty string means that it
    // must have been emptied.
    struct Expect {
        const char* object;
        const char* text;   // the element's Text, for text keys
        const char* sprite; // the element's Image, for image keys
    };
    const Expect expected[] = {
        {"Start", "开始游戏", nullptr},
        {"Unknown", "", nullptr}, // not in the table: emptied
        {"Kills", nullptr, "texture/number_kill_en"},
        {"Money", nullptr, ""},  // not an image: no sprite
        {"Aiming", nullptr, ""}, // missing: no sprite
    };
    for (const auto& e : expected) {
        // Names the object in any failure message from this pass of the loop.
        SCOPED_TRACE(e.object);
        zk::GameObject* go = engine.find(e.object);
        auto* ui = go->get_component<LocalizationUI>();
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(ui->lomg, LocalizationManager::GetSingleton());
        if (e.text) {
            EXPECT_EQ(go->get_component<zk::Text>()->text, e.text);
        }
        if (e.sprite) {
            EXPECT_EQ(go->get_component<zk::Image>()->sprite, e.sprite);
            // The component keeps the same sprite name as the image, and it is empty as well when
            // the picture cannot be used.
            EXPECT_EQ(ui->thisImage, e.sprite);
        }
    }
}

TEST(LocalizationContent, BothLanguageFilesParseCleanlyWithTheSameKeys) {
    zk::Content content(std::filesystem::path(ZOLVEK_SOURCE_DIR) / "content");
    // One set for each file, in the order of the loop, so that the key lists can be compared at
    // the end.
    std::set<std::string> keys[2];
    int i = 0;
    for (const char* file : {"Localization/chinese", "Localization/american"}) {
        const auto text = content.read_text(file);
        ASSERT_TRUE(text) << file;
        const LanguageTable t = parse_language_file(*text, file);
        // Each parse error becomes a failure of its own, so one run lists all of them.
        for (const auto& e : t.errors) ADD_FAILURE() << e.text();
        for (const auto& [key, value] : t.entries) {
            EXPECT_FALSE(value.empty()) << file << ": " << key;
            keys[i].insert(key);
        }
        ++i;
    }
    // A key added to only one of the files fails here, so both have to be edited together.
    EXPECT_EQ(keys[0], keys[1]);
    // Two files that had lost most of their lines could still match each other; the lower bound
    // catches that.
    EXPECT_GT(keys[0].size(), 50u);
    // These keys stand for pictures, and both languages use the one with the _en ending, so no
    // Chinese counterpart is looked for.
    for (const char* sprite : {"af2_0", "Play_Text_Aiming", "Play_Text_Aimed", "number_money", "number_kill"})
        EXPECT_TRUE(content.read_text(std::string("texture/") + sprite + "_en.png")) << sprite;
}

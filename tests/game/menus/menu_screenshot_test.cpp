// Pictures of every menu and loading screen from the real binary, in Chinese and in
// English (kept in build/screenshots/ as menu_<screen>_<language>.png for looking at).
// Each must be a real picture, and the two languages must differ where the texts are.

#include "support/screenshot_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Shot {
    const char* name;
    const char* args;
    const char* script;
};

const Shot kShots[] = {
    {"logo", "--scene logo --frames 30", R"({"events": []})"},
    {"main", "--scene zolvek_menu --frames 60", R"({"events": []})"},
    {"modes", "--scene zolvek_menu --frames 60",
     R"({"events": [{"frame": 20, "set": {"MobileCtrl.MobilePeizhi": true}}, {"frame": 30, "click": "Canvas/Battles"},
                    {"frame": 40, "keys_down": ["DownArrow"], "keys_up": ["DownArrow"]}]})"},
    {"maps", "--scene zolvek_menu --frames 60", R"({"events": [{"frame": 30, "click": "Canvas/MapsButton"}]})"},
    {"settings", "--scene zolvek_settings --frames 60", R"({"events": []})"},
    {"loading_story", "--scene loadwave_juqing --frames 120", R"({"events": []})"},
    {"loading_versus", "--scene loadwave_duikang --frames 120", R"({"events": []})"},
    {"loading_versus2", "--scene loadwave_duikang2 --frames 120", R"({"events": []})"},
    {"legacy", "--scene zolvek_legacy --frames 30", R"({"events": []})"},
    {"login", "--scene login --frames 30", R"({"events": []})"},
    {"totals", "--scene zolvek_totals --frames 30", R"({"events": []})"},
    {"archive", "--scene zolvek_archive --frames 30", R"({"events": []})"},
    {"lottery", "--scene zolvek_lottery --frames 30", R"({"events": []})"},
    {"garage", "--scene zolvek_garage --frames 30", R"({"events": []})"},
    {"victory", "--scene Gameover --frames 30", R"({"events": []})"},
    {"pause", "--scene zolvek_duikang --frames 60",
     R"({"events": [{"frame": 40, "keys_down": ["Escape"], "keys_up": ["Escape"]},
                    {"frame": 50, "keys_down": ["DownArrow"], "keys_up": ["DownArrow"]}]})"},
};

class MenuScreenshot : public ::testing::TestWithParam<Shot> {};

} // namespace

TEST_P(MenuScreenshot, BothLanguagesAreRealPicturesThatDiffer) {
    const Shot& s = GetParam();
    zk_test::Screenshot pictures[2];
    const char* languages[2] = {"ChineseSimplified", "English"};
    for (int i = 0; i < 2; ++i) {
        setenv("ZOLVEK_LANGUAGE", languages[i], 1);
        pictures[i] = zk_test::run_screenshot(std::string("menu_") + s.name + (i == 0 ? "_zh" : "_en"), s.args, s.script);
        ASSERT_FALSE(pictures[i].empty()) << pictures[i].log;
        EXPECT_EQ(pictures[i].width, 1280);
        EXPECT_GT(pictures[i].colours(), 20u) << languages[i] << ": a picture, not a blank screen";
    }
    setenv("ZOLVEK_LANGUAGE", "English", 1);
    // The logo is a picture, the login screen shows both languages at once and the
    // legacy menu's two buttons are Chinese in both; every other screen follows the language.
    const std::string n = s.name;
    if (n != "logo" && n != "login" && n != "legacy") EXPECT_GT(pictures[0].difference(pictures[1]), 0.05) << "the texts follow the language";
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuScreenshot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });

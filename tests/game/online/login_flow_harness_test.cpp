// The account flow played through the harness binary by clicks and typing, with the
// service the harness brings along: the login screen, a registration, the main menu
// with the name label, log-out, a second account, and logging in again as the first.

#include "support/account_service.hpp"
#include "support/temp_content.hpp"

#include <nlohmann/json.hpp>

#include "support/run_command.hpp"

#include <gtest/gtest.h>

#include <cstdio>

using namespace zk_test;

namespace {

std::string run(const std::string& cmd) { return zk::test::run_command(cmd).output; }

} // namespace

TEST(LoginFlowHarness, RegisterMenuLogOutAndLogInAsAnother) {
    zk::test::TempContent content; // holds the script
    const std::string logout = "Canvas/UserNameLabel/LogoutButton";
    auto reg = [](int f, const std::string& name, const std::string& pass) {
        return nlohmann::json::array(
            {{{"frame", f}, {"click", "GoRegisterButton"}},
             {{"frame", f + 1}, {"type", {{"name", "Register_UsernameField"}, {"text", name}}}},
             {{"frame", f + 1}, {"type", {{"name", "Register_PasswordField"}, {"text", pass}}}},
             {{"frame", f + 1},
              {"type", {{"name", "Register_ConfirmPasswordField"}, {"text", pass}}}},
             {{"frame", f + 2}, {"click", "RegisterButton"}}});
    };
    nlohmann::json events = nlohmann::json::array();
    auto add = [&](const nlohmann::json& list) {
        for (const auto& e : list)
            events.push_back(e);
    };
    add(reg(5, "pilot", "secret1"));
    add({{{"frame", 20}, {"click", logout}}});
    add({{{"frame", 30}, {"click", "Canvas/Links/QQqunButton"}}});
    add(reg(31, "gunner", "secret2"));
    add({{{"frame", 50}, {"click", logout}}});
    add({{{"frame", 60}, {"type", {{"name", "Login_UsernameField"}, {"text", "pilot"}}}},
         {{"frame", 60}, {"type", {{"name", "Login_PasswordField"}, {"text", "secret1"}}}},
         {{"frame", 61}, {"click", "LoginButton"}}});
    content.write("flow.json", nlohmann::json{{"events", events}}.dump());

    const std::string cmd = std::string(ZOLVEK_BINARY) + " sim --content '" +
                            source_content().string() + "' --scene login --frames 80 --script '" +
                            (content.dir() / "flow.json").string() +
                            "' --dump UserInfo.userName --dump-every 5 2>&1";
    const std::string out = run(cmd);
    nlohmann::json report;
    ASSERT_NO_THROW(report = nlohmann::json::parse(out)) << out;
    std::vector<std::string> scenes, logs;
    for (const auto& e : report["events"]) {
        if (e.contains("scene")) scenes.push_back(e["scene"]);
        if (e.contains("log")) logs.push_back(e["log"]);
        EXPECT_FALSE(e.contains("error")) << e.dump();
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"login", "zolvek_menu", "login", "zolvek_menu",
                                                "login", "zolvek_menu"}));
    // The remembered name after each visit to the menu: the first account, the
    // second, then the first again.
    std::vector<std::string> names;
    for (const auto& d : report["dumps"]) {
        const std::string n = d["values"]["UserInfo.userName"];
        if (names.empty() ? !n.empty() : n != names.back()) names.push_back(n);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"pilot", "gunner", "pilot"}));
    // The link was recorded, not opened.
    EXPECT_NE(
        std::find(logs.begin(), logs.end(), "open URL: https://zolvek.example/community/group-1"),
        logs.end());
    // The password is nowhere in the report.
    EXPECT_EQ(out.find("secret1"), std::string::npos);

    // The same script gives the same report, however long the service took.
    EXPECT_EQ(run(cmd), out);
}

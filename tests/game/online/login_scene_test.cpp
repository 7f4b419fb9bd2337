// The login scene as shipped, against the real account service: the input checks,
// each reply's panel and message, the version check's verdict deciding whether a
// success leaves the screen, the timeout, the user-name label and its log-out, and
// the link buttons.

#include "engine/content/content.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/web/url_opener.hpp"
#include "engine/web/web_client.hpp"
#include "game/online/login_scene_manager.hpp"
#include "game/online/user_info.hpp"
#include "game/online/version_test.hpp"
#include "game/online/web_links.hpp"
#include "support/account_service.hpp"

#include <gtest/gtest.h>

using namespace zk_test;

namespace {

// Handed to both the service and the client settings; the two must agree for requests to be
// accepted.
const std::string kAccount = "logintest-accountpass";

// Runs the shipped login scene against a service process of its own with an empty database, so
// accounts made in one test do not exist in the next. Declaration order matters: the service needs
// the database folder, the settings need the service's address, and destruction runs the other
// way, taking the engine down first.
struct LoginFixture : ::testing::Test {
    TempFolder db;
    ServiceProcess svc{"sqlite:" + (db.path / "accounts.sqlite").string(), kAccount};
    // Optional because the address is known only once the service is running, so SetUp fills it
    // in.
    std::optional<OnlineSettingsScope> settings;
    std::unique_ptr<zk::Engine> engine;
    std::vector<std::string> scenes;

    void SetUp() override {
        ASSERT_TRUE(svc.ok()) << svc.log();
        settings.emplace(svc.address(), kAccount, 5);
        // These statics outlive an engine, so a name left by an earlier test could make a check on
        // it pass wrongly.
        UserInfo::userName.clear();
        UserInfo::userPassword.clear();
        UserInfo::instance = nullptr;
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{source_content(), 1, true});
        engine->on_event = [this](const zk::EngineEvent& e) {
            if (e.kind == zk::EngineEvent::Kind::Scene) scenes.push_back(e.text);
        };
        ASSERT_FALSE(engine->load_scene_now("login"));
        // Drops the entry for the login scene itself. From here an empty list means the screen has
        // not been left.
        scenes.clear();
    }

    // Looked up on each call because a scene change replaces the object. It dereferences the
    // result unchecked, so call it only while the login scene is loaded.
    LoginSceneManager& ctrl() { return *engine->find_object_of_type<LoginSceneManager>(); }
    VersionTest& version() { return *engine->find_object_of_type<VersionTest>(); }
    // Finds active objects only and throws with the name otherwise. Fields and buttons on a hidden
    // panel are therefore out of reach until that panel is opened.
    zk::GameObject& object(const std::string& name) {
        zk::GameObject* go = engine->find(name);
        if (!go) throw std::runtime_error("no active object " + name);
        return *go;
    }
    void type(const std::string& field, const std::string& text) {
        object(field).get_component<zk::InputField>()->set_text(text);
    }
    void click(const std::string& button) { object(button).get_component<zk::Button>()->click(); }
    std::string text(const std::string& name) {
        return object(name).get_component<zk::Text>()->text;
    }
    // An empty reference counts as not shown. Only the panel's own flag is read, not those of its
    // parents.
    bool shown(const zk::Ref<zk::GameObject>& panel) { return panel && panel->active_self(); }
    /// Frames until the version check has its verdict.
    void wait_for_version() {
        // A failed ASSERT in a helper leaves only the helper, so the calling test would still run
        // on.
        ASSERT_TRUE(run_until(*engine, [&] { return version().TrueVersion > 0; }));
    }
    /// Frames until the request in flight has been answered (loading panel gone or scene left).
    void settle(double seconds = 10) {
        // Remembered so that any scene loaded from now on ends the wait, even if other requests
        // are still in flight.
        const size_t loads = scenes.size();
        run_until(
            *engine,
            [&] {
                return scenes.size() > loads || !engine->find_subsystem<zk::WebSubsystem>() ||
                       engine->find_subsystem<zk::WebSubsystem>()->in_flight() == 0;
            },
            seconds);
        // A few more frames for the scene to act on the reply. Running out of time above is not
        // reported here; the checks after the call have to catch it.
        for (int i = 0; i < 3; ++i)
            engine->tick(1.0f / 120.0f);
    }
    // Needs the login panel open, since the fields are found by active name.
    void log_in(const std::string& name, const std::string& pass) {
        type("Login_UsernameField", name);
        type("Login_PasswordField", pass);
        click("LoginButton");
    }
    // Starts from the login panel, where GoRegisterButton is. After a refused registration the
    // caller has to go back before calling this again.
    void register_user(const std::string& name, const std::string& pass,
                       const std::string& confirm) {
        click("GoRegisterButton");
        type("Register_UsernameField", name);
        type("Register_PasswordField", pass);
        type("Register_ConfirmPasswordField", confirm);
        click("RegisterButton");
    }
};

} // namespace

TEST_F(LoginFixture, InputChecksCountTextUnitsAndSendNothing) {
    // With the version check finished first, in_flight() below can be expected to be zero unless
    // the form sends something.
    wait_for_version();
    struct Case {
        bool registering;
        std::string name, pass, confirm, message;
    };
    // A name needs 4 units and a password 6, so "abcd" passes where "abc" fails, and "secret"
    // passes where "12345" fails. The emoji is one character, 2 UTF-16 units and 4 UTF-8 bytes: a
    // check that counted bytes would let it through. The last pair differs only in the case of one
    // letter.
    const std::vector<Case> cases = {
        {false, "abc", "secret", "", "警告: 用户名不正确"},
        {false, "abcd", "12345", "", "警告: 密码不正确"},
        {false, "😀", "secret", "", "警告: 用户名不正确"}, // 2 units
        {true, "abc", "secret", "secret", "警告: 用户名太短"},
        {true, "abcd", "12345", "12345", "警告: 密码太短"},
        {true, "abcd", "secret", "Secret", "警告: 密码不匹配"},
    };
    for (const auto& c : cases) {
        if (c.registering) {
            register_user(c.name, c.pass, c.confirm);
            EXPECT_EQ(text("Register_ErrorText"), c.message);
            EXPECT_TRUE(shown(ctrl().registerParent));
            // Returns to the login panel, so that the next registering case can find
            // GoRegisterButton again.
            click("BackButton");
        } else {
            log_in(c.name, c.pass);
            EXPECT_EQ(text("Login_ErrorText"), c.message);
            EXPECT_TRUE(shown(ctrl().loginParent));
        }
        EXPECT_FALSE(shown(ctrl().loadingParent)) << c.name;
        EXPECT_EQ(engine->subsystem<zk::WebSubsystem>().in_flight(), 0u) << c.name;
    }
}

TEST_F(LoginFixture, RepliesReturnToTheirPanelWithTheirMessage) {
    wait_for_version();
    ASSERT_EQ(version().panduan, 1);
    // Registration: a 4-unit name and a 6-unit password pass; the name is then taken.
    ctrl().Login_RegisterButtonPressed();
    type("Register_UsernameField", "tank");
    type("Register_PasswordField", "secret");
    type("Register_ConfirmPasswordField", "secret");
    // A different name beforehand shows that the successful reply replaces it.
    UserInfo::userName = "someone else";
    // With the verdict at 0 a success still stores the name and password but does not load the
    // menu.
    ctrl().VersionTest->panduan = 0; // stay on the screen to look at the panels
    click("RegisterButton");
    EXPECT_FALSE(shown(ctrl().loadingParent))
        << "no loading panel while the version check has not passed";
    settle();
    EXPECT_EQ(UserInfo::userName, "tank");
    EXPECT_EQ(UserInfo::userPassword, "secret");
    EXPECT_TRUE(scenes.empty());
    // The cases below expect the loading panel, which appears only once the version check has
    // passed.
    ctrl().VersionTest->panduan = 1;

    struct Case {
        bool registering;
        std::string name, pass, message;
    };
    // The order counts: the first case uses the registration panel still open from above, and its
    // back step opens the login panel for the other two. "tank" exists by now, so it is refused as
    // a new name but known as a login.
    const std::vector<Case> cases = {
        {true, "tank", "secret", "警告: 用户名已注册"},
        {false, "nobody", "secret", "警告: 没有此用户"},
        {false, "tank", "wrong-secret", "警告：密码错误"},
    };
    for (const auto& c : cases) {
        if (c.registering) {
            type("Register_UsernameField", c.name);
            type("Register_PasswordField", c.pass);
            type("Register_ConfirmPasswordField", c.pass);
            click("RegisterButton");
            EXPECT_TRUE(shown(ctrl().loadingParent));
            EXPECT_FALSE(shown(ctrl().registerParent));
            settle();
            EXPECT_TRUE(shown(ctrl().registerParent));
            // Read through the controller's reference, which works whether or not the object can
            // be found as active.
            EXPECT_EQ(ctrl().Register_ErrorText->text, c.message);
            ctrl().Register_BackButtonPressed();
        } else {
            log_in(c.name, c.pass);
            EXPECT_TRUE(shown(ctrl().loadingParent));
            settle();
            EXPECT_TRUE(shown(ctrl().loginParent));
            EXPECT_EQ(ctrl().Login_ErrorText->text, c.message);
        }
        EXPECT_FALSE(shown(ctrl().loadingParent));
        // The version check has passed here, so it is the refused reply alone that keeps the
        // screen.
        EXPECT_TRUE(scenes.empty());
    }

    // The right password goes on to the main menu, hiding the screen's Text first.
    log_in("tank", "secret");
    settle();
    EXPECT_EQ(scenes, std::vector<std::string>{"zolvek_menu"});
    EXPECT_EQ(UserInfo::userName, "tank");
}

// The keyboard alone: Tab enters the first field and steps through the panel's fields in
// reading order (Shift+Tab back, round the ends, the hidden panel's fields skipped),
// typing goes to the focused one, Return clicks the form's button.
TEST_F(LoginFixture, TabStepsThroughTheFieldsAndReturnSendsTheForm) {
    wait_for_version();
    auto& ui = engine->subsystem<zk::UiSystem>();
    auto focused = [&] { return ui.focused_field() ? ui.focused_field()->game_object().name : std::string("none"); };
    auto field = [&](const std::string& name) { return object(name).get_component<zk::InputField>()->text; };

    // The argument is the Shift state: false steps forward, true steps back. The first call has no
    // focused field to step from and so enters the panel's first one.
    ui.text_tab(false);
    EXPECT_EQ(focused(), "Login_UsernameField");
    ui.text_tab(false);
    EXPECT_EQ(focused(), "Login_PasswordField");
    ui.text_tab(false);
    EXPECT_EQ(focused(), "Login_UsernameField") << "round to the first";
    ui.text_tab(true);
    EXPECT_EQ(focused(), "Login_PasswordField") << "Shift+Tab round to the last";

    // Return with the password still empty checks the form as the button does and
    // sends nothing.
    ui.text_tab(true);
    EXPECT_EQ(focused(), "Login_UsernameField");
    // Four letters are just enough for a name, so the check moves on and complains about the
    // password.
    ui.text_input("keys");
    ui.text_submit();
    EXPECT_EQ(focused(), "none");
    EXPECT_EQ(text("Login_ErrorText"), "警告: 密码不正确");
    EXPECT_EQ(engine->subsystem<zk::WebSubsystem>().in_flight(), 0u);

    // The registration panel's three fields, and its form sent by Return.
    click("GoRegisterButton");
    // Submitting cleared the focus, so this Tab starts at the first field of the panel now open.
    ui.text_tab(false);
    EXPECT_EQ(focused(), "Register_UsernameField");
    ui.text_input("keys");
    ui.text_tab(false);
    ui.text_input("secret");
    ui.text_tab(false);
    EXPECT_EQ(focused(), "Register_ConfirmPasswordField");
    ui.text_input("secret");
    EXPECT_EQ(field("Register_UsernameField"), "keys");
    EXPECT_EQ(field("Register_PasswordField"), "secret");
    // Sent from the last field. The form goes by what all three fields hold, not by which one has
    // the focus.
    ui.text_submit();
    EXPECT_TRUE(shown(ctrl().loadingParent)) << "Return sent the registration";
    settle();
    EXPECT_EQ(UserInfo::userName, "keys");
    EXPECT_EQ(scenes, std::vector<std::string>{"zolvek_menu"});
}

TEST_F(LoginFixture, StalledServiceGivesTheUnknownErrorAfterTheTimeout) {
    wait_for_version();
    // Takes the service's place with a port that does not answer, so only the timeout can end the
    // request. It comes after the version check, which still needs the real service.
    SilentPort stalled;
    // Overrides the fixture's settings until the test body ends. The timeout of 0.3 s is far below
    // the 10 s that settle() allows, so the wait ends with the error and not by giving up.
    OnlineSettingsScope short_timeout("http://127.0.0.1:" + std::to_string(stalled.port()),
                                      kAccount, 0.3);
    log_in("tank", "secret");
    EXPECT_TRUE(shown(ctrl().loadingParent));
    settle();
    EXPECT_FALSE(shown(ctrl().loadingParent));
    EXPECT_TRUE(shown(ctrl().loginParent));
    EXPECT_EQ(ctrl().Login_ErrorText->text, "未知错误，请稍后重试");
    EXPECT_TRUE(scenes.empty());
}

TEST_F(LoginFixture, LabelShowsTheNameAndLogOutReturnsToLogin) {
    wait_for_version();
    // A successful registration goes straight to the menu, with no separate login.
    register_user("first", "secret1", "secret1");
    settle();
    ASSERT_EQ(scenes, std::vector<std::string>{"zolvek_menu"});
    // Gives the newly loaded menu a frame to fill in the label before it is read.
    engine->tick(1.0f / 120.0f);
    EXPECT_EQ(text("Canvas/UserNameLabel/NameText"), "first");
    click("Canvas/UserNameLabel/LogoutButton");
    engine->tick(1.0f / 120.0f);
    ASSERT_EQ(scenes.back(), "login");
    // The names stay until the next login replaces both.
    EXPECT_EQ(UserInfo::userName, "first");
    // The login scene has been loaded afresh, so its version check starts over and must pass
    // before a success can leave the screen.
    wait_for_version();
    // One UserInfo survives the second visit.
    EXPECT_EQ(engine->find_objects_of_type<UserInfo>().size(), 1u);
    // A second account makes both remembered values differ from the first, so stale ones would
    // show.
    register_user("second", "secret2", "secret2");
    settle();
    EXPECT_EQ(UserInfo::userName, "second");
    EXPECT_EQ(UserInfo::userPassword, "secret2");
    engine->tick(1.0f / 120.0f);
    EXPECT_EQ(text("Canvas/UserNameLabel/NameText"), "second");
}

TEST_F(LoginFixture, LinkButtonsOpenTheirAddressesThroughTheOpener) {
    auto recorder = std::make_shared<zk::RecordingUrlOpener>();
    // The opener is global to the process, so it is replaced again at the end of the test.
    zk::set_url_opener(recorder);
    engine->tick(1.0f / 120.0f);
    for (const char* b : {"WebButton", "QQqunButton", "guanwangButton"})
        click(std::string("Canvas/Links/") + b);
    ASSERT_EQ(recorder->opened.size(), 3u);
    for (const auto& url : recorder->opened)
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    // A bad address is refused before any opener sees it.
    auto* web = engine->find_object_of_type<Web>();
    // Covers schemes other than web ones, a space and a line break inside the address, a missing
    // host, and text that a command line would take as an option.
    for (const std::string bad : {"javascript:alert(1)", "file:///etc/passwd", "https://x y",
                                  "https://a\nb", "ftp://x", "https://", "--help"}) {
        // The button reads the address at the moment of the click, so changing the field is enough
        // to try each value.
        web->url = bad;
        click("Canvas/Links/WebButton");
    }
    // Still the three from the link buttons: each refused address would have added one.
    EXPECT_EQ(recorder->opened.size(), 3u);
    // Leaves a fresh recorder in place, so links clicked by later tests are recorded and not
    // opened.
    zk::set_url_opener(std::make_shared<zk::RecordingUrlOpener>());
}

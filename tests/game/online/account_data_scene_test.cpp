// The account-data screen (LoginSceneManagerData) against the real service: it logs
// in or registers without leaving its screen, saves and loads the data string, and
// returns to the login panel with its own messages.

#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/web/web_client.hpp"
#include "game/online/login_scene_manager.hpp"
#include "game/online/user_info.hpp"
#include "support/account_service.hpp"

#include <gtest/gtest.h>

using namespace zk_test;

namespace {

// Each test starts its own account service on a fresh SQLite file, loads the AccountData scene
// into an engine and drives the controller as a player would: fill the input fields, call the
// button handler, then run frames until the reply has been handled. The loading panel is checked
// between the press and settle(), the only moment it is expected to be up. The service gets the
// same account string as the client's settings, since a mismatch would have every request refused.
const std::string kAccount = "datatest-accountpass";

// Members are destroyed in reverse order, so the engine goes first, then the settings, the service
// and last the folder holding its database. db must also stay above svc, whose initializer reads
// db.path. ctrl is a plain pointer found in the engine's scene and is not owned here.
struct DataFixture : ::testing::Test {
    TempFolder db;
    ServiceProcess svc{"sqlite:" + (db.path / "accounts.sqlite").string(), kAccount};
    std::optional<OnlineSettingsScope> settings;
    std::unique_ptr<zk::Engine> engine;
    LoginSceneManagerData* ctrl = nullptr;

    void SetUp() override {
        ASSERT_TRUE(svc.ok()) << svc.log();
        settings.emplace(svc.address(), kAccount, 5);
        // userName is static and would carry over from an earlier test in the same process; the
        // registration test expects it to be still empty after logging in.
        UserInfo::userName.clear();
        engine = std::make_unique<zk::Engine>(zk::EngineConfig{source_content(), 1, true});
        ASSERT_FALSE(engine->load_scene_now("AccountData"));
        ctrl = engine->find_object_of_type<LoginSceneManagerData>();
        ASSERT_TRUE(ctrl);
        engine->tick(1.0f / 120.0f);
    }
    void type(const zk::Ref<zk::InputField>& f, const std::string& text) { f->set_text(text); }
    bool shown(const zk::Ref<zk::GameObject>& panel) { return panel && panel->active_self(); }
    // No request in flight means only that the transfer is over; the three extra frames leave the
    // controller time to act on the reply and switch panels.
    void settle() {
        run_until(*engine, [&] { return engine->subsystem<zk::WebSubsystem>().in_flight() == 0; });
        for (int i = 0; i < 3; ++i)
            engine->tick(1.0f / 120.0f);
    }
    void log_in(const std::string& name, const std::string& pass) {
        type(ctrl->Login_UsernameField, name);
        type(ctrl->Login_PasswordField, pass);
        ctrl->Login_LoginButtonPressed();
        EXPECT_TRUE(shown(ctrl->loadingParent));
        settle();
    }
};

} // namespace

TEST_F(DataFixture, RegisterSaveLoadAndLogOutStayOnTheScreen) {
    ctrl->Login_RegisterButtonPressed();
    type(ctrl->Register_UsernameField, "keeper");
    type(ctrl->Register_PasswordField, "secret");
    type(ctrl->Register_ConfirmPasswordField, "secret");
    ctrl->Register_RegisterButtonPressed();
    EXPECT_TRUE(shown(ctrl->loadingParent));
    settle();
    EXPECT_TRUE(shown(ctrl->loggedInParent));
    EXPECT_FALSE(shown(ctrl->loadingParent));
    EXPECT_EQ(ctrl->LoggedIn_DisplayUsernameText->text, "Logged In As: keeper");
    EXPECT_EQ(UserInfo::userName, "") << "this screen does not remember the account";

    // The registration's data, then a string with reserved and non-ASCII characters.
    ctrl->LoggedIn_LoadDataButtonPressed();
    settle();
    EXPECT_EQ(ctrl->LoggedIn_DataOutputField->text, "Hello World");
    const std::string data = "金币=100&弹药=AP+HE 100% ?#/\"'😀";
    type(ctrl->LoggedIn_DataInputField, data);
    ctrl->LoggedIn_SaveDataButtonPressed();
    EXPECT_TRUE(shown(ctrl->loadingParent));
    EXPECT_FALSE(shown(ctrl->loggedInParent));
    settle();
    EXPECT_TRUE(shown(ctrl->loggedInParent));
    // The output field still holds "Hello World" from the first load, so finding the new string
    // there proves it came back from the service.
    ctrl->LoggedIn_LoadDataButtonPressed();
    settle();
    EXPECT_EQ(ctrl->LoggedIn_DataOutputField->text, data);

    // No frame runs before the checks: logging out switches panels and clears the name and output
    // within the call itself.
    ctrl->LoggedIn_LogoutButtonPressed();
    EXPECT_TRUE(shown(ctrl->loginParent));
    EXPECT_FALSE(shown(ctrl->loggedInParent));
    EXPECT_EQ(ctrl->playerUsername, "");
    EXPECT_EQ(ctrl->LoggedIn_DataOutputField->text, "");

    // Its own English login messages.
    log_in("nobody", "secret");
    EXPECT_EQ(ctrl->Login_ErrorText->text, "Error: Username not Found");
    // Seven characters, above the six the game asks for before sending, so it is the service that
    // refuses this password.
    log_in("keeper", "wrong!!");
    EXPECT_EQ(ctrl->Login_ErrorText->text, "Error: Password Incorrect");
    log_in("keeper", "secret");
    EXPECT_TRUE(shown(ctrl->loggedInParent));
    EXPECT_EQ(ctrl->LoggedIn_DisplayUsernameText->text, "Logged In As: keeper");
}

TEST_F(DataFixture, DataFailureReturnsToLoginWithItsMessage) {
    ctrl->Login_RegisterButtonPressed();
    type(ctrl->Register_UsernameField, "keeper");
    type(ctrl->Register_PasswordField, "secret");
    type(ctrl->Register_ConfirmPasswordField, "secret");
    ctrl->Register_RegisterButtonPressed();
    settle();
    ASSERT_TRUE(shown(ctrl->loggedInParent));
    // The service goes away: a load and then a save both fail back to the login panel.
    EXPECT_EQ(svc.terminate(), 0);
    for (bool save : {false, true}) {
        // The load pass ended on the login panel with the name cleared. The logged-in panel is put
        // back by hand because the stopped service could not answer a new login.
        if (save) ctrl->loggedInParent->set_active(true);
        if (save)
            ctrl->LoggedIn_SaveDataButtonPressed();
        else
            ctrl->LoggedIn_LoadDataButtonPressed();
        settle();
        EXPECT_TRUE(shown(ctrl->loginParent))
            << (save ? "save" : "load") << " out=" << ctrl->LoggedIn_DataOutputField->text;
        EXPECT_FALSE(shown(ctrl->loadingParent));
        EXPECT_FALSE(shown(ctrl->loggedInParent));
        // Chinese for "Error: unknown error. Please try again later.", unlike the English texts
        // for refused logins.
        EXPECT_EQ(ctrl->Login_ErrorText->text, "错误: 未知错误. 请稍后再试.");
        EXPECT_EQ(ctrl->playerUsername, "");
    }
}

#pragma once
// The login screen's controllers. Both validate the inputs, talk to the user-account
// service one request at a time (the loading panel hides the buttons meanwhile) and
// show the service's verdict. `LoginSceneManager` remembers the account in
// `UserInfo` and goes on to the main menu once the version check has passed;
// `LoginSceneManagerData` stays on its screen with a logged-in panel that reads and
// writes the user's data string.

#include "engine/core/component.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

#include <string>

namespace zk {
class GameObject;
class InputField;
class Text;
} // namespace zk
class VersionTest;

/// The panels, inputs and texts both controllers share, and their input checks.
class LoginControllerBase : public zk::Component {
  public:
    zk::Ref<zk::GameObject> loginParent, registerParent, loadingParent;
    zk::Ref<zk::InputField> Login_UsernameField, Login_PasswordField;
    zk::Ref<zk::InputField> Register_UsernameField, Register_PasswordField,
        Register_ConfirmPasswordField;
    zk::Ref<zk::Text> Login_ErrorText, Register_ErrorText;
    /// The values taken from the inputs at the last button press. The password is
    /// never readable by name (harness, content).
    std::string playerUsername, playerPassword;

    virtual void ResetAllUIElements();
    void Login_RegisterButtonPressed();
    void Register_BackButtonPressed();

  protected:
    /// Steps 1-3 of the login button: true when the inputs may be sent.
    bool take_login_inputs();
    /// Steps 1-4 of the registration button.
    bool take_register_inputs();
    static void show(const zk::Ref<zk::GameObject>& panel, bool on);
    static void say(const zk::Ref<zk::Text>& text, const std::string& message);
};

class LoginSceneManager : public LoginControllerBase {
  public:
    /// Hidden just before the main menu is loaded.
    zk::Ref<zk::GameObject> Text;
    zk::Ref<::VersionTest> VersionTest;

    void awake() override;
    void Login_LoginButtonPressed();
    void Register_RegisterButtonPressed();

  private:
    bool version_passed() const;
    zk::Routine LoginUser(std::string user, std::string pass);
    zk::Routine RegisterUser(std::string user, std::string pass, std::string data);
    void succeeded();
};

class LoginSceneManagerData : public LoginControllerBase {
  public:
    zk::Ref<zk::GameObject> loggedInParent;
    zk::Ref<zk::InputField> LoggedIn_DataInputField, LoggedIn_DataOutputField;
    zk::Ref<zk::Text> LoggedIn_DisplayUsernameText;

    void awake() override;
    void ResetAllUIElements() override;
    void Login_LoginButtonPressed();
    void Register_RegisterButtonPressed();
    void LoggedIn_SaveDataButtonPressed();
    void LoggedIn_LoadDataButtonPressed();
    void LoggedIn_LogoutButtonPressed();

  private:
    zk::Routine LoginUser(std::string user, std::string pass);
    zk::Routine RegisterUser(std::string user, std::string pass, std::string data);
    zk::Routine GetData(std::string user, std::string pass);
    zk::Routine SetData(std::string user, std::string pass, std::string data);
    void logged_in();
    void back_to_login_after_data_failure();
};

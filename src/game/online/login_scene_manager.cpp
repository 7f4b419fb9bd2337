/*
 * Turns button presses on the login and registration forms into account requests. A press copies
 * the inputs into playerUsername and playerPassword, checks them and starts a routine that polls
 * the service once per frame. The reply string then decides the outcome: the menu scene, a
 * logged-in panel, or the form again with an error text. Panels, inputs and texts may be unset,
 * and the small helpers skip those that are. ResetAllUIElements has to run before a message is
 * written, because it empties the error texts too.
 */
#include "game/online/login_scene_manager.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/web/text_units.hpp"
#include "game/online/user_account.hpp"
#include "game/online/user_info.hpp"
#include "game/online/version_test.hpp"

// playerPassword is absent from this list, and that is what keeps it unreadable by name.
// ResetAllUIElements is virtual, so the message bound here runs the override when the component is
// a LoginSceneManagerData.
ZK_REFLECT(LoginControllerBase, zk::Component) {
    t.field("loginParent", &LoginControllerBase::loginParent)
        .field("registerParent", &LoginControllerBase::registerParent)
        .field("loadingParent", &LoginControllerBase::loadingParent)
        .field("Login_UsernameField", &LoginControllerBase::Login_UsernameField)
        .field("Login_PasswordField", &LoginControllerBase::Login_PasswordField)
        .field("Register_UsernameField", &LoginControllerBase::Register_UsernameField)
        .field("Register_PasswordField", &LoginControllerBase::Register_PasswordField)
        .field("Register_ConfirmPasswordField", &LoginControllerBase::Register_ConfirmPasswordField)
        .field("Login_ErrorText", &LoginControllerBase::Login_ErrorText)
        .field("Register_ErrorText", &LoginControllerBase::Register_ErrorText)
        .field("playerUsername", &LoginControllerBase::playerUsername);
    t.message("ResetAllUIElements", &LoginControllerBase::ResetAllUIElements)
        .message("Login_RegisterButtonPressed", &LoginControllerBase::Login_RegisterButtonPressed)
        .message("Register_BackButtonPressed", &LoginControllerBase::Register_BackButtonPressed);
}

ZK_REFLECT(LoginSceneManager, LoginControllerBase) {
    t.field("Text", &LoginSceneManager::Text).field("VersionTest", &LoginSceneManager::VersionTest);
    t.message("Login_LoginButtonPressed", &LoginSceneManager::Login_LoginButtonPressed)
        .message("Register_RegisterButtonPressed",
                 &LoginSceneManager::Register_RegisterButtonPressed);
}

ZK_REFLECT(LoginSceneManagerData, LoginControllerBase) {
    t.field("loggedInParent", &LoginSceneManagerData::loggedInParent)
        .field("LoggedIn_DataInputField", &LoginSceneManagerData::LoggedIn_DataInputField)
        .field("LoggedIn_DataOutputField", &LoginSceneManagerData::LoggedIn_DataOutputField)
        .field("LoggedIn_DisplayUsernameText",
               &LoginSceneManagerData::LoggedIn_DisplayUsernameText);
    t.message("Login_LoginButtonPressed", &LoginSceneManagerData::Login_LoginButtonPressed)
        .message("Register_RegisterButtonPressed",
                 &LoginSceneManagerData::Register_RegisterButtonPressed)
        .message("LoggedIn_SaveDataButtonPressed",
                 &LoginSceneManagerData::LoggedIn_SaveDataButtonPressed)
        .message("LoggedIn_LoadDataButtonPressed",
                 &LoginSceneManagerData::LoggedIn_LoadDataButtonPressed)
        .message("LoggedIn_LogoutButtonPressed",
                 &LoginSceneManagerData::LoggedIn_LogoutButtonPressed);
}

namespace {

// An unset field reads as empty, so the length checks turn it into an ordinary warning instead of
// a null access.
std::string field_text(const zk::Ref<zk::InputField>& f) {
    return f ? f->text : std::string();
}
void clear(const zk::Ref<zk::InputField>& f) {
    if (f) f->set_text("");
}
void clear(const zk::Ref<zk::Text>& t) {
    if (t) t->text.clear();
}

} // namespace

// ---------------------------------------------------------------------------
// Shared

void LoginControllerBase::show(const zk::Ref<zk::GameObject>& panel, bool on) {
    if (panel) panel->set_active(on);
}

void LoginControllerBase::say(const zk::Ref<zk::Text>& text, const std::string& message) {
    if (text) text->text = message;
}

// Leaves playerUsername and playerPassword alone: the save and load buttons still need the account
// after logged_in has reset the screen.
void LoginControllerBase::ResetAllUIElements() {
    for (auto* f : {&Login_UsernameField, &Login_PasswordField, &Register_UsernameField,
                    &Register_PasswordField, &Register_ConfirmPasswordField})
        clear(*f);
    clear(Login_ErrorText);
    clear(Register_ErrorText);
}

void LoginControllerBase::Login_RegisterButtonPressed() {
    ResetAllUIElements();
    show(loginParent, false);
    show(registerParent, true);
}

void LoginControllerBase::Register_BackButtonPressed() {
    ResetAllUIElements();
    show(loginParent, true);
    show(registerParent, false);
}

// Stores the inputs before checking them, so a rejected press also replaces the values of an
// earlier one. The first failed check sets the text and ends the function, so a short name hides a
// short password.
bool LoginControllerBase::take_login_inputs() {
    playerUsername = field_text(Login_UsernameField);
    playerPassword = field_text(Login_PasswordField);
    // Length is counted in UTF-16 units, not bytes: a name of two common Chinese characters takes
    // six bytes in UTF-8 but counts 2 and fails, while four such characters pass.
    if (zk::utf16_length(playerUsername) < 4) {
        say(Login_ErrorText, "警告: 用户名不正确");
        return false;
    }
    if (zk::utf16_length(playerPassword) < 6) {
        say(Login_ErrorText, "警告: 密码不正确");
        return false;
    }
    return true;
}

// Compares the confirmation last, so a mismatch is reported only once both lengths are acceptable.
// The confirmation stays local and is not kept.
bool LoginControllerBase::take_register_inputs() {
    playerUsername = field_text(Register_UsernameField);
    playerPassword = field_text(Register_PasswordField);
    const std::string confirm = field_text(Register_ConfirmPasswordField);
    if (zk::utf16_length(playerUsername) < 4) {
        say(Register_ErrorText, "警告: 用户名太短");
        return false;
    }
    if (zk::utf16_length(playerPassword) < 6) {
        say(Register_ErrorText, "警告: 密码太短");
        return false;
    }
    if (playerPassword != confirm) {
        say(Register_ErrorText, "警告: 密码不匹配");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// LoginSceneManager

void LoginSceneManager::awake() {
    // Found by type among the scene's objects (the others are awake but not yet live).
    VersionTest = nullptr;
    // The first component found wins. With none in the scene the reference stays null and
    // version_passed answers false. The leading :: names the type, because the member of the same
    // name hides it inside this class.
    for (const auto& go : engine()->objects())
        if (auto* v = go->get_component<::VersionTest>()) {
            VersionTest = v;
            break;
        }
    ResetAllUIElements();
}

// Read afresh on each call, so a value that becomes 1 while a request is running still counts when
// succeeded asks.
bool LoginSceneManager::version_passed() const {
    return VersionTest && VersionTest->panduan == 1;
}

void LoginSceneManager::Login_LoginButtonPressed() {
    if (!take_login_inputs()) return;
    // Only the panel switch depends on the version check; the request below goes out either way.
    if (version_passed()) {
        show(loginParent, false);
        show(loadingParent, true);
    }
    start_routine(LoginUser(playerUsername, playerPassword));
}

void LoginSceneManager::Register_RegisterButtonPressed() {
    if (!take_register_inputs()) return;
    if (version_passed()) {
        show(registerParent, false);
        show(loadingParent, true);
    }
    start_routine(RegisterUser(playerUsername, playerPassword, "Hello World"));
}

// Common end of login and registration. The account is stored first, so UserInfo holds it even
// when the version check stops the move to the menu.
void LoginSceneManager::succeeded() {
    UserInfo::userName = playerUsername;
    UserInfo::userPassword = playerPassword;
    if (!version_passed()) return;
    show(Text, false);
    engine()->load_scene("zolvek_menu");
}

// The strings are taken by value because the routine outlives the button call that started it; a
// reference to playerUsername would follow later changes to the member.
zk::Routine LoginSceneManager::LoginUser(std::string user, std::string pass) {
    const auto op = useraccount::LoginUser(*engine(), user, pass);
    // Gives the frame back until the transfer ends, so the game keeps running; the reply is read
    // only after that.
    while (!op.done())
        co_await zk::next_frame();
    const std::string reply = op.reply();
    if (reply == "Success") {
        succeeded();
        co_return;
    }
    // Reached for any reply but Success. The inputs are not reset, so the player can correct them.
    // A reply that is neither of the two named errors, an empty one included, gets the general
    // text.
    show(loadingParent, false);
    show(loginParent, true);
    say(Login_ErrorText, reply == "UserError"   ? "警告: 没有此用户"
                         : reply == "PassError" ? "警告：密码错误"
                                                : "未知错误，请稍后重试");
}

// Follows the same course as LoginUser, but only UserError has its own text here and means that
// the name is taken.
zk::Routine LoginSceneManager::RegisterUser(std::string user, std::string pass, std::string data) {
    const auto op = useraccount::RegisterUser(*engine(), user, pass, data);
    while (!op.done())
        co_await zk::next_frame();
    const std::string reply = op.reply();
    if (reply == "Success") {
        succeeded();
        co_return;
    }
    show(loadingParent, false);
    show(registerParent, true);
    say(Register_ErrorText,
        reply == "UserError" ? "警告: 用户名已注册" : "警告: 未知错误. 请稍后再试.");
}

// ---------------------------------------------------------------------------
// LoginSceneManagerData

void LoginSceneManagerData::awake() {
    ResetAllUIElements();
}

// The base's handlers reach this version through the virtual call, so switching forms also empties
// the logged-in panel's fields.
void LoginSceneManagerData::ResetAllUIElements() {
    LoginControllerBase::ResetAllUIElements();
    clear(LoggedIn_DataInputField);
    clear(LoggedIn_DataOutputField);
    clear(LoggedIn_DisplayUsernameText);
}

void LoginSceneManagerData::Login_LoginButtonPressed() {
    if (!take_login_inputs()) return;
    show(loginParent, false);
    show(loadingParent, true);
    start_routine(LoginUser(playerUsername, playerPassword));
}

void LoginSceneManagerData::Register_RegisterButtonPressed() {
    if (!take_register_inputs()) return;
    show(registerParent, false);
    show(loadingParent, true);
    start_routine(RegisterUser(playerUsername, playerPassword, "Hello World"));
}

// Reuses the account kept from the last login or registration. The input is read here, before the
// routine starts, and SetData holds its own copy of it.
void LoginSceneManagerData::LoggedIn_SaveDataButtonPressed() {
    show(loadingParent, true);
    show(loggedInParent, false);
    start_routine(SetData(playerUsername, playerPassword, field_text(LoggedIn_DataInputField)));
}

void LoginSceneManagerData::LoggedIn_LoadDataButtonPressed() {
    show(loadingParent, true);
    show(loggedInParent, false);
    start_routine(GetData(playerUsername, playerPassword));
}

// The account members are emptied separately because the reset does not touch them.
void LoginSceneManagerData::LoggedIn_LogoutButtonPressed() {
    ResetAllUIElements();
    playerUsername.clear();
    playerPassword.clear();
    show(loginParent, true);
    show(loggedInParent, false);
}

// The name is written after the reset, which also clears LoggedIn_DisplayUsernameText. The typed
// password leaves the form here, while playerPassword stays for saving and loading.
void LoginSceneManagerData::logged_in() {
    const std::string name = playerUsername;
    ResetAllUIElements();
    show(loadingParent, false);
    show(loggedInParent, true);
    say(LoggedIn_DisplayUsernameText, "Logged In As: " + name);
}

// Ends the session after a failed read or write: the account is dropped and the player has to log
// in again. The button that started the transfer has already hidden the logged-in panel, so only
// the loading panel is turned off. The message comes last because the reset empties
// Login_ErrorText.
void LoginSceneManagerData::back_to_login_after_data_failure() {
    ResetAllUIElements();
    playerUsername.clear();
    playerPassword.clear();
    show(loginParent, true);
    show(loadingParent, false);
    say(Login_ErrorText, "错误: 未知错误. 请稍后再试.");
}

// Success stays on this screen and opens the logged-in panel through logged_in; failure returns to
// the form with its inputs kept.
zk::Routine LoginSceneManagerData::LoginUser(std::string user, std::string pass) {
    const auto op = useraccount::LoginUser(*engine(), user, pass);
    while (!op.done())
        co_await zk::next_frame();
    const std::string reply = op.reply();
    if (reply == "Success") {
        logged_in();
        co_return;
    }
    show(loadingParent, false);
    show(loginParent, true);
    say(Login_ErrorText, reply == "UserError"   ? "Error: Username not Found"
                         : reply == "PassError" ? "Error: Password Incorrect"
                                                : "Error: Unknown Error. Please try again later.");
}

zk::Routine LoginSceneManagerData::RegisterUser(std::string user, std::string pass,
                                                std::string data) {
    const auto op = useraccount::RegisterUser(*engine(), user, pass, data);
    while (!op.done())
        co_await zk::next_frame();
    const std::string reply = op.reply();
    if (reply == "Success") {
        logged_in();
        co_return;
    }
    show(loadingParent, false);
    show(registerParent, true);
    say(Register_ErrorText,
        reply == "UserError" ? "警告: 用户名已注册" : "警告: 未知错误. 请稍后再试.");
}

zk::Routine LoginSceneManagerData::GetData(std::string user, std::string pass) {
    const auto op = useraccount::GetUserData(*engine(), user, pass);
    while (!op.done())
        co_await zk::next_frame();
    const std::string reply = op.reply();
    // A transfer that failed is a failure too, not an empty data string.
    if (reply == "Error" || op.failed()) {
        back_to_login_after_data_failure();
        co_return;
    }
    show(loadingParent, false);
    show(loggedInParent, true);
    if (LoggedIn_DataOutputField) LoggedIn_DataOutputField->set_text(reply);
}

// Any reply but Success, an empty one included, ends the session. After a success the input keeps
// its text, so the player can go on editing.
zk::Routine LoginSceneManagerData::SetData(std::string user, std::string pass, std::string data) {
    const auto op = useraccount::SetUserData(*engine(), user, pass, data);
    while (!op.done())
        co_await zk::next_frame();
    if (op.reply() == "Success") {
        show(loadingParent, false);
        show(loggedInParent, true);
        co_return;
    }
    back_to_login_after_data_failure();
}

/*
 * Turns each account call into one form POST. The four named functions differ only in the path and
 * in whether they pass a data pointer; send() reads the settings, has build_form() fill the fields
 * and starts the request. The returned Operation shares that request, so the caller polls done()
 * and then reads reply().
 */
#include "game/online/user_account.hpp"

#include "engine/core/log.hpp"
#include "engine/web/online_settings.hpp"
#include "engine/web/text_units.hpp"

namespace useraccount {

std::string Operation::reply() const {
    // With no request the operation has already ended, and the text set by send() is its answer.
    if (!request_) return immediate_;
    if (!request_->done()) return {};
    return zk::url_unescape(request_->text());
}

zk::FormFields build_form(const zk::ServiceAccount& account, const std::string& user,
                          const std::string& pass, const std::string* data) {
    zk::FormFields f;
    f.emplace_back("databaseId", zk::url_escape(account.id));
    f.emplace_back("databasePass", zk::url_escape(account.password));
    f.emplace_back("playerUser", zk::url_escape(user));
    f.emplace_back("playerPass", zk::url_escape(pass));
    // Null leaves the field out; an empty string still sends it, with an empty value.
    if (data) f.emplace_back("playerData", zk::url_escape(*data));
    f.emplace_back("version", kVersion);
    return f;
}

Operation send(zk::Engine& engine, const std::string& path, const std::string& user,
               const std::string& pass, const std::string* data) {
    Operation op;
    const zk::OnlineSettings settings = zk::online_settings();
    const auto account = zk::parse_service_account(settings.service_account);
    if (!account) {
        op.immediate_ = "Error";
        return op;
    }
    std::string base = settings.service_url;
    // Each path brings its own slash, so "host//" and "/LoginUser" join as "host/LoginUser".
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    op.request_ = engine.subsystem<zk::WebSubsystem>().post_form(
        base + path, build_form(*account, user, pass, data));
    // Logs only a request that has already failed when post_form() returns; a later failure shows
    // through failed() and transport_error().
    if (op.request_->done() && op.request_->failed())
        zk::log_warning("account service: " + op.request_->error());
    return op;
}

Operation RegisterUser(zk::Engine& e, const std::string& user, const std::string& pass,
                       const std::string& data) {
    return send(e, "/RegisterUser", user, pass, &data);
}
Operation LoginUser(zk::Engine& e, const std::string& user, const std::string& pass) {
    return send(e, "/LoginUser", user, pass, nullptr);
}
Operation GetUserData(zk::Engine& e, const std::string& user, const std::string& pass) {
    return send(e, "/GetUserData", user, pass, nullptr);
}
Operation SetUserData(zk::Engine& e, const std::string& user, const std::string& pass,
                      const std::string& data) {
    return send(e, "/SetUserData", user, pass, &data);
}

} // namespace useraccount

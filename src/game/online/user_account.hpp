#pragma once
// The client of the user-account web service: the four operations, each one POST of
// a URL-encoded form to the service's base address plus the operation's path. The
// form carries, in this order, "databaseId", "databasePass", "playerUser",
// "playerPass", "playerData" (register and set data only) and "version" = "1.1.0";
// the first five values are escaped here and escaped once more by the form
// encoding. The reply is the response body unescaped once; a transport failure
// gives whatever body arrived (normally nothing). Without a well-formed service
// account an operation ends at once with "Error" and sends nothing.

#include "engine/web/online_settings.hpp"
#include "engine/web/web_client.hpp"

#include <memory>
#include <string>

namespace useraccount {

/// One operation in flight. done() turns true in the frame its reply is polled.
class Operation {
  public:
    bool done() const { return !request_ || request_->done(); }
    /// The reply text ("" until done).
    std::string reply() const;
    /// Whether the transfer itself failed (no connection, timeout, HTTP error status).
    bool failed() const { return request_ && request_->done() && request_->failed(); }
    /// The transfer's failure, when it failed (for the log; never holds a secret).
    std::string transport_error() const { return request_ ? request_->error() : std::string(); }
    /// Whether the reply came over a connection kept from an earlier request.
    bool reused_connection() const { return request_ && request_->reused_connection(); }

  private:
    friend Operation send(zk::Engine&, const std::string&, const std::string&, const std::string&,
                          const std::string*);
    std::shared_ptr<zk::WebRequest> request_;
    std::string immediate_;
};

inline constexpr const char* kVersion = "1.1.0";

Operation RegisterUser(zk::Engine& engine, const std::string& user, const std::string& pass,
                       const std::string& data);
Operation LoginUser(zk::Engine& engine, const std::string& user, const std::string& pass);
Operation GetUserData(zk::Engine& engine, const std::string& user, const std::string& pass);
Operation SetUserData(zk::Engine& engine, const std::string& user, const std::string& pass,
                      const std::string& data);

/// The form an operation sends (before the form encoding): exposed for tests.
zk::FormFields build_form(const zk::ServiceAccount& account, const std::string& user,
                          const std::string& pass, const std::string* data);

} // namespace useraccount

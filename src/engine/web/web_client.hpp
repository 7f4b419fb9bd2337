#pragma once
// The engine's web requests: a page fetched with GET, a URL-encoded form sent with
// POST. Transfers run on libcurl's multi interface and are polled once per frame on
// the main thread (before the every-frame callbacks), so no request ever blocks a
// frame. Addresses are checked before anything is sent: https with certificate
// checks, plain http only to a loopback host unless allowed by the settings; no
// redirects are followed. A transfer that takes longer than the timeout setting ends
// as a transport failure. Connections to a host are kept open and reused.

#include "engine/core/engine.hpp"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zk {

/// One request; the engine fills it in as the transfer goes.
class WebRequest {
  public:
    bool done() const { return done_; }
    /// A transport failure, an HTTP status of 400 or more, or a reply whose status is
    /// no HTTP status (below 200 or above 599); `error` says which.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    /// The response body as received (empty when nothing came).
    const std::string& text() const { return text_; }
    long status() const { return status_; }
    /// Whether the reply came over a connection kept open from an earlier request.
    bool reused_connection() const { return reused_connection_; }

  private:
    friend class WebSubsystem;
    bool done_ = false, reused_connection_ = false;
    std::string text_, error_;
    long status_ = 0;
};

/// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;
/// "name=value&..." with each name and value escaped once (url_escape).
std::string encode_form(const FormFields& fields);

/// Why an address may not be used ("" when it may): a scheme other than http or
/// https, a missing host, or plain http to a host that is not loopback.
std::string check_address(const std::string& url, bool allow_insecure_http);

class WebSubsystem : public Subsystem {
  public:
    explicit WebSubsystem(Engine&);
    ~WebSubsystem() override;

    std::shared_ptr<WebRequest> get(const std::string& url);
    std::shared_ptr<WebRequest> post_form(const std::string& url, const FormFields& fields);

    /// Advances every transfer without blocking; finished ones are filled in.
    void poll();
    void before_update(Engine&) override { poll(); }
    size_t in_flight() const { return transfers_.size(); }

    /// For the harness: each poll waits until the transfers in flight have finished, so
    /// a reply always arrives in the frame after its request, whatever the machine's speed.
    bool wait_for_replies = false;

  private:
    std::shared_ptr<WebRequest> start(const std::string& url, const std::string* form);
    void finish(void* easy, int curl_code);

    void* multi_ = nullptr; // CURLM*
    struct Transfer {
        std::shared_ptr<WebRequest> request;
        std::string body; // the POST body must outlive the transfer
        std::string error_buffer;
    };
    std::map<void*, std::unique_ptr<Transfer>> transfers_; // by CURL*
};

} // namespace zk

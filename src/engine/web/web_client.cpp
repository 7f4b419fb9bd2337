/*
 * Runs HTTP requests on one curl multi handle without a thread of its own. start() checks the
 * address, sets up an easy handle and files it in transfers_; poll() moves the data and calls
 * finish() for each ended transfer, which fills in the shared WebRequest and frees the handle. The
 * caller keeps that WebRequest and sees the outcome once done_ is set, so replies advance only
 * while poll() keeps being called.
 */
#include "engine/web/web_client.hpp"

#include "engine/web/online_settings.hpp"
#include "engine/web/text_units.hpp"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <mutex>

namespace zk {

namespace {

// curl_global_init must come before other curl use, and the once_flag keeps several WebSubsystem
// objects from repeating it.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t write_body(char* data, size_t size, size_t n, void* user) {
    auto* out = static_cast<std::string*>(user);
    // Nobody needs a page bigger than this; a larger one fails the transfer.
    constexpr size_t kMaxBody = 16u << 20;
    // Returning a count other than the one passed in is how a curl write callback aborts the
    // transfer. The limit is 16 MiB over the whole body, not per chunk.
    if (out->size() + size * n > kMaxBody) return 0;
    out->append(data, size * n);
    return size * n;
}

bool loopback_host(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

} // namespace

std::string encode_form(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Each field adds at least its '=', so an empty out marks the first field even if its name
        // is empty. Fields a=1 and b="x y" give "a=1&b=x%20y".
        if (!out.empty()) out += '&';
        out += url_escape(name);
        out += '=';
        out += url_escape(value);
    }
    return out;
}

std::string check_address(const std::string& url, bool allow_insecure_http) {
    if (url.empty()) return "no address configured";
    CURLU* u = curl_url();
    std::string problem;
    // With no flags curl does not guess a scheme, so "example.com/x" fails here. Using curl's own
    // parser means the host judged below is the host curl will contact.
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        problem = "not an address: " + url;
    } else {
        char* scheme = nullptr;
        char* host = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        curl_url_get(u, CURLUPART_HOST, &host, 0);
        // Copied before curl_free releases curl's strings; either pointer may still be null if its
        // part is absent.
        const std::string s = scheme ? scheme : "", h = host ? host : "";
        curl_free(scheme);
        curl_free(host);
        if (s != "http" && s != "https")
            problem = "only http and https addresses are used: " + url;
        else if (h.empty())
            problem = "no host in " + url;
        else if (s == "http" && !allow_insecure_http && !loopback_host(h))
            problem =
                "plain http is used only on this machine (set allow_insecure_http to allow it): " +
                url;
    }
    curl_url_cleanup(u);
    return problem;
}

WebSubsystem::WebSubsystem(Engine&) {
    global_init();
    multi_ = curl_multi_init();
}

WebSubsystem::~WebSubsystem() {
    // Easy handles leave the multi handle and are freed before it is, the order curl requires.
    for (auto& [easy, t] : transfers_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
        curl_easy_cleanup(easy);
    }
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<WebRequest> WebSubsystem::get(const std::string& url) {
    return start(url, nullptr);
}

std::shared_ptr<WebRequest> WebSubsystem::post_form(const std::string& url,
                                                    const FormFields& fields) {
    const std::string body = encode_form(fields);
    return start(url, &body);
}

std::shared_ptr<WebRequest> WebSubsystem::start(const std::string& url, const std::string* form) {
    auto request = std::make_shared<WebRequest>();
    const OnlineSettings settings = online_settings();
    // A refused address gives a request that is already done, with its error set and no transfer
    // created, so callers handle it like any other failure.
    if (std::string problem = check_address(url, settings.allow_insecure_http); !problem.empty()) {
        request->error_ = problem;
        request->done_ = true;
        return request;
    }
    CURL* easy = curl_easy_init();
    auto t = std::make_unique<Transfer>();
    // This shared reference keeps the WebRequest, and the text_ curl writes into, alive even if
    // the caller lets go of its own.
    t->request = request;
    t->error_buffer.assign(CURL_ERROR_SIZE, '\0');
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, as its target would bypass check_address. A 3xx reply finishes
    // with its status and no error text.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Stops curl from using signals for timeouts, which would be unsafe in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Connections are kept alive and reused by later requests to the same host (the
    // multi handle's connection cache). curl closes a connection whose transfer ended
    // early (a timeout, a reply cut short, a body over the limit), so a late reply to
    // an abandoned request can never be read as the reply to the next one.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(settings.timeout_seconds * 1000.0));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &write_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request->text_);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->error_buffer.data());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "zolvek");
    if (form) {
        // curl keeps only a pointer to POSTFIELDS, and post_form's string dies when it returns, so
        // the body is copied into the Transfer, which lives until the handle is freed.
        t->body = *form;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->body.size()));
    }
    curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    transfers_.emplace(easy, std::move(t));
    return request;
}

void WebSubsystem::finish(void* easy, int code) {
    auto it = transfers_.find(easy);
    if (it == transfers_.end()) return;
    // Valid only until the erase at the end, which may drop the last reference to the request.
    WebRequest& r = *it->second->request;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &r.status_);
    long connects = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    // Zero new connections on a successful transfer means a kept-alive one carried it.
    r.reused_connection_ = code == CURLE_OK && connects == 0;
    if (code != CURLE_OK) {
        const char* detail = it->second->error_buffer.c_str();
        // The buffer holds curl's specific message when there is one; if it is empty, the general
        // text for the code is used.
        r.error_ = *detail ? detail : curl_easy_strerror(static_cast<CURLcode>(code));
    } else if (r.status_ < 200 || r.status_ > 599) {
        // curl takes what a status line holds ("HTTP/210" reads as HTTP/2, status 10):
        // a reply with no real status is no answer, even if it brought a body.
        r.error_ = "a reply with no valid HTTP status (" + std::to_string(r.status_) + ")";
    } else if (r.status_ >= 400) {
        // The body stays in text_, so a caller can still read what came with a 404.
        r.error_ = "HTTP status " + std::to_string(r.status_);
    }
    r.done_ = true;
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    curl_easy_cleanup(easy);
    transfers_.erase(it);
}

void WebSubsystem::poll() {
    if (transfers_.empty()) return;
    CURLM* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    for (;;) {
        curl_multi_perform(multi, &running);
        int left = 0;
        // Removing a handle invalidates its CURLMsg, so finish() gets the handle and result by
        // value and m is not touched again.
        while (CURLMsg* m = curl_multi_info_read(multi, &left))
            if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result);
        // Normally one pass per call, so the caller is not held up. With wait_for_replies it loops
        // until no transfer is left, each ending at the latest by its timeout.
        if (!wait_for_replies || transfers_.empty()) break;
        // Sleeps up to 100 ms but wakes early on socket activity, which keeps the waiting loop
        // from spinning.
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
}

} // namespace zk

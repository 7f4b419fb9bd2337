// The web layer's text rules and address checks, and the form the account client sends.

#include "engine/core/scoped_env.hpp"
#include "engine/web/online_settings.hpp"
#include "engine/web/text_units.hpp"
#include "engine/web/url_opener.hpp"
#include "engine/web/web_client.hpp"
#include "game/online/user_account.hpp"

#include <gtest/gtest.h>

using namespace zk;

// Unescaping must undo escaping for every string, including ones that look like broken escapes,
// and must leave malformed input as it is.
TEST(WebText, EscapingRoundTripsAndCountsUnits) {
    EXPECT_EQ(url_escape("a b&c=d%e+f/g?h#i~j-k.l_m"), "a%20b%26c%3Dd%25e%2Bf%2Fg%3Fh%23i~j-k.l_m");
    EXPECT_EQ(url_escape("中"), "%E4%B8%AD");
    // The explicit length of 2 keeps the zero byte, which would otherwise end the string at once.
    for (const std::string& s : std::vector<std::string>{"", "plain", "a b&c=%zz%4", "中文 😀 \"'\\",
                                                         std::string("\0\xff", 2)})
        EXPECT_EQ(url_unescape(url_escape(s)), s);
    EXPECT_EQ(url_unescape("100%"), "100%");
    EXPECT_EQ(url_unescape("%4"), "%4");
    // "%zz" isn't hex and is copied through, then decoding goes on: %41 is "A".
    EXPECT_EQ(url_unescape("%zz%41"), "%zzA");
    // A plus is not read as a space, in line with url_escape, which writes a space as %20.
    EXPECT_EQ(url_unescape("a+b"), "a+b");

    EXPECT_EQ(utf16_length("abcd"), 4u);
    EXPECT_EQ(utf16_length("中文"), 2u);
    // Characters beyond U+FFFF take a surrogate pair in UTF-16, hence 2 here and 1 + 2 + 1 = 4
    // below.
    EXPECT_EQ(utf16_length("😀"), 2u);
    EXPECT_EQ(utf16_length("a😀b"), 4u);
    EXPECT_EQ(utf16_length("\xff\xfe"), 2u); // stray bytes: one each
    EXPECT_TRUE(valid_utf8("中文😀"));
    EXPECT_FALSE(valid_utf8("\xc0\xaf"));     // overlong
    EXPECT_FALSE(valid_utf8("\xed\xa0\x80")); // surrogate
}

TEST(WebText, FormFieldsAreInOrderAndEscapedTwice) {
    const ServiceAccount account{"my id", "p&ss"};
    const std::string data = "Hello World";
    // Values are escaped once in the form and again in the body: "my id" becomes "my%20id", then
    // "my%2520id". The server side of this format depends on both passes and on the field order.
    const std::string body = encode_form(useraccount::build_form(account, "坦克 1", "a=b%", &data));
    EXPECT_EQ(
        body,
        "databaseId=my%2520id&databasePass=p%2526ss&playerUser=%25E5%259D%25A6%25E5%2585%258B%25201"
        "&playerPass=a%253Db%2525&playerData=Hello%2520World&version=1.1.0");
    // A null data pointer leaves playerData out of the body altogether, rather than sending it
    // empty.
    const std::string login =
        encode_form(useraccount::build_form(account, "tank", "secret", nullptr));
    EXPECT_EQ(login, "databaseId=my%2520id&databasePass=p%2526ss&playerUser=tank&playerPass=secret&"
                     "version=1.1.0");
}

TEST(WebText, ServiceAccountMustSplitIntoTwoParts) {
    EXPECT_FALSE(parse_service_account(std::nullopt));
    // There must be exactly one dash with text on both sides: "a-" has an empty part and "a-b-c"
    // has one dash too many.
    for (const std::string bad : {"", "0", "ab", "a-", "-b", "a-b-c", "-"})
        EXPECT_FALSE(parse_service_account(bad)) << bad;
    const auto a = parse_service_account(std::string("id-pass word"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->id, "id");
    EXPECT_EQ(a->password, "pass word");
}

TEST(WebAddress, PlainHttpOnlyOnThisMachine) {
    struct Case {
        const char* url;
        bool insecure_allowed;
        bool ok;
    };
    const Case cases[] = {
        {"https://accounts.example.com/", false, true},
        {"http://127.0.0.1:8080", false, true},
        {"http://127.3.2.1:8080", false, true},
        {"http://localhost:1", false, true},
        {"http://[::1]:80/x", false, true},
        {"http://accounts.example.com/", false, false},
        {"http://10.0.0.1/", false, false},
        {"http://accounts.example.com/", true, true},
        {"ftp://127.0.0.1/", false, false},
        {"file:///etc/passwd", false, false},
        {"", false, false},
        {"not a url", false, false},
    };
    // An empty result means the address is accepted; otherwise it holds the reason.
    for (const auto& c : cases)
        EXPECT_EQ(check_address(c.url, c.insecure_allowed).empty(), c.ok) << c.url;
}

TEST(WebAddress, RefusedAddressFailsAtOnceWithoutATransfer) {
    OnlineSettings s;
    s.service_url = "http://accounts.example.com";
    s.service_account = "id-pass";
    set_online_settings(s);
    Engine engine;
    const auto op = useraccount::LoginUser(engine, "tank", "secret");
    // Done without a single engine tick, so the refusal happens inside the call.
    EXPECT_TRUE(op.done());
    EXPECT_EQ(op.reply(), "");
    EXPECT_NE(op.transport_error().find("plain http"), std::string::npos);
    EXPECT_EQ(engine.subsystem<WebSubsystem>().in_flight(), 0u);
    // The settings outlive this test, so they are cleared for the tests that follow.
    set_online_settings(std::nullopt);
}

TEST(WebSettings, EnvironmentOverridesTheFileAndBadValuesAreReported) {
    const ScopedEnv url("ZOLVEK_SERVICE_URL", "https://a.example");
    const ScopedEnv timeout("ZOLVEK_WEB_TIMEOUT", "2.5");
    OnlineSettings s = load_online_settings();
    EXPECT_EQ(s.service_url, "https://a.example");
    EXPECT_DOUBLE_EQ(s.timeout_seconds, 2.5);
    EXPECT_EQ(s.version_page(), "https://a.example/version");
    EXPECT_FALSE(s.service_account);
    // Replaces the valid timeout set above. The fresh load falls back to 15 instead of keeping
    // 2.5, and says why in `problem`.
    const ScopedEnv bad("ZOLVEK_WEB_TIMEOUT", "soon");
    s = load_online_settings();
    EXPECT_DOUBLE_EQ(s.timeout_seconds, 15);
    EXPECT_NE(s.problem, "");
}

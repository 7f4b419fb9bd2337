// The game's account client against the real account service (`zolvek serve`) over
// HTTP on loopback, with the users in SQLite and in PostgreSQL.

#include "engine/web/text_units.hpp"
#include "engine/web/web_client.hpp"
#include "game/online/user_account.hpp"
#include "support/account_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <thread>

using namespace zk_test;
using namespace useraccount;

namespace {

// Reserved characters, spaces, percent signs, CJK and a character outside the basic
// plane: everything the double escaping must carry through untouched.
const std::string kAccount = "svc id&=%+/?中文#;-p@ss w&rd=%25+中\"'";
const std::string kName = "坦克 a&b=c%20+/?#😀";
const std::string kPass = "pä ss&=%+/?#😀\"'<>";
const std::string kData = "data & more = 100% + \"quotes\" 'single' ? / # 中文 😀 %41 \\ end";

/// Every reply of the four operations, run against one service.
void run_protocol_cases(const std::string& address) {
    OnlineSettingsScope settings(address, kAccount);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});

    // Register, then the same name again.
    EXPECT_EQ(reply_of(engine, RegisterUser(engine, kName, kPass, "Hello World")), "Success");
    EXPECT_EQ(reply_of(engine, RegisterUser(engine, kName, "another1", "Hello World")),
              "UserError");
    EXPECT_EQ(reply_of(engine, RegisterUser(engine, "tank", "secret", "Hello World")), "Success");

    // Log in: right, wrong password, unknown user.
    EXPECT_EQ(reply_of(engine, LoginUser(engine, kName, kPass)), "Success");
    EXPECT_EQ(reply_of(engine, LoginUser(engine, kName, kPass + "x")), "PassError");
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "nobody-here", kPass)), "UserError");
    // Names and passwords are exact: case and trailing spaces matter.
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "TANK", "secret")), "UserError");
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "tank", "Secret")), "PassError");

    // Data: the registration's string, then one with every awkward character.
    EXPECT_EQ(reply_of(engine, GetUserData(engine, kName, kPass)), "Hello World");
    EXPECT_EQ(reply_of(engine, SetUserData(engine, kName, kPass, kData)), "Success");
    EXPECT_EQ(reply_of(engine, GetUserData(engine, kName, kPass)), kData);
    EXPECT_EQ(reply_of(engine, SetUserData(engine, kName, kPass, "")), "Success");
    EXPECT_EQ(reply_of(engine, GetUserData(engine, kName, kPass)), "");
    // Data needs the right password; the other user's data is untouched.
    EXPECT_EQ(reply_of(engine, SetUserData(engine, kName, "wrong-pass", "stolen")), "Error");
    EXPECT_EQ(reply_of(engine, GetUserData(engine, kName, "wrong-pass")), "Error");
    EXPECT_EQ(reply_of(engine, GetUserData(engine, "tank", "secret")), "Hello World");

    // Length edges the service enforces itself (the game checks 4 and 6 before sending):
    // 16-bit units, so two characters outside the basic plane make a 4-unit name.
    struct Edge {
        std::string name, pass, reply;
    };
    const std::vector<Edge> edges = {
        {"abc", "secret", "Error"},    // 3-unit name
        {"abcd", "secre", "Error"},    // 5-unit password
        {"abcd", "secret", "Success"}, // 4 and 6
        {"😀😀", "secret", "Success"},   // 4 units in two code points
        {std::string(32, 'n'), "secret", "Success"},
        {std::string(33, 'n'), "secret", "Error"}, // longer than a name may be
        {"long", std::string(128, 'p'), "Success"},
        {"longer", std::string(129, 'p'), "Error"},
        {"nul\x01name", "secret", "Error"}, // control characters
        {"bad\xff utf8", "secret", "Error"},
    };
    for (const auto& e : edges)
        EXPECT_EQ(reply_of(engine, RegisterUser(engine, e.name, e.pass, "Hello World")), e.reply)
            << "name of " << zk::utf16_length(e.name) << " units, password of " << e.pass.size()
            << " bytes";
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "😀😀", "secret")), "Success");
    // Data up to 4096 bytes; a request body over 8 KiB is refused before it is read.
    EXPECT_EQ(reply_of(engine, SetUserData(engine, "abcd", "secret", std::string(4096, 'd'))),
              "Success");
    EXPECT_EQ(reply_of(engine, SetUserData(engine, "abcd", "secret", std::string(4097, 'd'))),
              "Error");
    EXPECT_EQ(reply_of(engine, SetUserData(engine, "abcd", "secret", std::string(9000, 'd'))), "");
    EXPECT_EQ(reply_of(engine, GetUserData(engine, "abcd", "secret")), std::string(4096, 'd'));

    // Many registrations of one name at once: exactly one wins.
    std::vector<Operation> racing;
    for (int i = 0; i < 6; ++i)
        racing.push_back(RegisterUser(engine, "racer", "secret", "Hello World"));
    int wins = 0, taken = 0;
    for (auto& op : racing) {
        const std::string r = reply_of(engine, op);
        wins += r == "Success";
        taken += r == "UserError";
    }
    EXPECT_EQ(wins, 1);
    EXPECT_EQ(taken, 5);

    // A well-formed but wrong service account: every operation is refused.
    {
        OnlineSettingsScope wrong(address, "svc-wrong");
        EXPECT_EQ(reply_of(engine, LoginUser(engine, kName, kPass)), "Error");
        EXPECT_EQ(reply_of(engine, RegisterUser(engine, "intruder", "secret", "x")), "Error");
        EXPECT_EQ(reply_of(engine, GetUserData(engine, kName, kPass)), "Error");
    }
}

} // namespace

TEST(AccountService, SqliteServiceAnswersEveryOperation) {
    TempFolder dir;
    ServiceProcess svc("sqlite:" + (dir.path / "accounts.sqlite").string(), kAccount);
    ASSERT_TRUE(svc.ok()) << svc.log();
    run_protocol_cases(svc.address());
    // Nothing secret reaches the service's log.
    const std::string log = svc.log();
    for (const std::string& secret : {kPass, std::string("p@ss w&rd"), std::string("secret")})
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
}

TEST(AccountService, PostgresServiceAnswersEveryOperation) {
    PgCluster pg;
    ASSERT_TRUE(pg.ok()) << pg.error();
    ServiceProcess svc(pg.conninfo(), kAccount);
    ASSERT_TRUE(svc.ok()) << svc.log();
    run_protocol_cases(svc.address());
}

TEST(AccountService, UsersOutliveARestartAndOnlyHashesAreStored) {
    TempFolder dir;
    const std::string db = (dir.path / "accounts.sqlite").string();
    {
        ServiceProcess svc("sqlite:" + db, kAccount);
        ASSERT_TRUE(svc.ok()) << svc.log();
        OnlineSettingsScope settings(svc.address(), kAccount);
        zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
        ASSERT_EQ(
            reply_of(engine, RegisterUser(engine, "keeper", "plain-password-7", "Hello World")),
            "Success");
        EXPECT_EQ(svc.terminate(), 0);
    }
    // The database file holds the argon2id hash, never the password.
    std::ifstream in(db, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("plain-password-7"), std::string::npos);
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);

    ServiceProcess again("sqlite:" + db, kAccount);
    ASSERT_TRUE(again.ok()) << again.log();
    OnlineSettingsScope settings(again.address(), kAccount);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "keeper", "plain-password-7")), "Success");
}

TEST(AccountService, MalformedServiceAccountSendsNothing) {
    SilentPort port;
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    const std::vector<std::optional<std::string>> malformed = {
        std::nullopt, "", "0", "idpass", "id-", "-pass", "a-b-c", "-"};
    for (const auto& account : malformed) {
        OnlineSettingsScope settings("http://127.0.0.1:" + std::to_string(port.port()), account);
        for (const Operation& op :
             {LoginUser(engine, "tank", "secret"), RegisterUser(engine, "tank", "secret", "x"),
              GetUserData(engine, "tank", "secret"), SetUserData(engine, "tank", "secret", "x")}) {
            EXPECT_TRUE(op.done()) << "account '" << account.value_or("(none)") << "'";
            EXPECT_EQ(op.reply(), "Error");
        }
        for (int i = 0; i < 10; ++i)
            engine.tick(1.0f / 120.0f);
    }
    EXPECT_EQ(port.accepted(), 0) << "a request went out";
}

TEST(AccountService, StalledServiceEndsInTheTimeout) {
    SilentPort port;
    OnlineSettingsScope settings("http://127.0.0.1:" + std::to_string(port.port()), kAccount, 0.4);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    const auto start = std::chrono::steady_clock::now();
    const Operation op = LoginUser(engine, "tank", "secret");
    EXPECT_TRUE(run_until(
        engine, [&] { return op.done(); }, 10));
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(op.reply(), "");
    EXPECT_NE(op.transport_error(), "");
    EXPECT_GE(took, 0.35);
    EXPECT_EQ(port.accepted(), 1);
}

// The window is far longer than the test, so the counts are exact however slowly a
// loaded machine answers; letting go after the window is the next test's.
TEST(AccountService, WrongPasswordsAreThrottledPerNameAndPerAddress) {
    TempFolder dir;
    ServiceProcess svc(
        "sqlite:" + (dir.path / "accounts.sqlite").string(), kAccount,
        {"--throttle-name", "3", "--throttle-address", "8", "--throttle-window", "600"});
    ASSERT_TRUE(svc.ok()) << svc.log();
    OnlineSettingsScope settings(svc.address(), kAccount);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    ASSERT_EQ(reply_of(engine, RegisterUser(engine, "target", "right-one", "Hello World")),
              "Success");
    ASSERT_EQ(reply_of(engine, RegisterUser(engine, "other", "right-two", "Hello World")),
              "Success");

    // A guessing loop: three wrong answers count, then nothing gets through, not
    // even the right password, and the data stays closed too.
    std::vector<std::string> replies;
    for (int i = 0; i < 20; ++i)
        replies.push_back(
            reply_of(engine, LoginUser(engine, "target", "guess" + std::to_string(i))));
    std::vector<std::string> expected(3, "PassError");
    expected.resize(20, "Throttled");
    EXPECT_EQ(replies, expected);
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "target", "right-one")), "Throttled");
    EXPECT_EQ(reply_of(engine, GetUserData(engine, "target", "right-one")), "Error");
    // Another name from the same address still works until the address's own limit.
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "other", "right-two")), "Success");
    // Unknown names count against the address: after its limit (8, three of them
    // already used by the guesses) every name from it is held back.
    int ghosts = 0;
    for (; ghosts < 12; ++ghosts)
        if (reply_of(engine, LoginUser(engine, "ghost" + std::to_string(ghosts), "whatever")) !=
            "UserError")
            break;
    EXPECT_EQ(ghosts, 5);
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "other", "right-two")), "Throttled");
}

// Guesses sent all at once: each password check takes tens of milliseconds, and a
// check let through counts against the limits from that moment, not only once it has
// failed, so no more than the limit are ever tried.
TEST(AccountService, AGuessingBurstTriesNoMoreThanTheLimit) {
    TempFolder dir;
    // More hash workers than the limits, so the guesses really are checked at once.
    ServiceProcess svc(
        "sqlite:" + (dir.path / "accounts.sqlite").string(), kAccount,
        {"--workers", "8", "--throttle-name", "3", "--throttle-address", "6", "--throttle-window",
         "600"});
    ASSERT_TRUE(svc.ok()) << svc.log();
    OnlineSettingsScope settings(svc.address(), kAccount);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    std::vector<Operation> registering;
    for (const char* name : {"target", "user1", "user2", "user3", "user4", "user5"})
        registering.push_back(RegisterUser(engine, name, "right-one", "Hello World"));
    for (const auto& op : registering)
        ASSERT_EQ(reply_of(engine, op), "Success");

    const auto burst = [&](const std::vector<std::string>& names) {
        std::vector<Operation> ops;
        for (size_t i = 0; i < names.size(); ++i)
            ops.push_back(LoginUser(engine, names[i], "guess" + std::to_string(i)));
        std::map<std::string, int> replies;
        for (const auto& op : ops)
            ++replies[reply_of(engine, op)];
        return replies;
    };
    // Twelve guesses at one name: three are checked.
    EXPECT_EQ(burst(std::vector<std::string>(12, "target")),
              (std::map<std::string, int>{{"PassError", 3}, {"Throttled", 9}}));
    // One guess at each of five other names from the same address: three more reach
    // the address's limit of six.
    EXPECT_EQ(burst({"user1", "user2", "user3", "user4", "user5"}),
              (std::map<std::string, int>{{"PassError", 3}, {"Throttled", 2}}));
}

// The client keeps its connections to the service open and reuses them. Every reply
// must still be its own request's: in a row, in bursts over several connections,
// after requests the client gave up on while the service was still working on them
// (their late replies must not be read as the next request's), after a body the
// service refused unread, and once the service has dropped its idle connections.
TEST(AccountService, KeptAliveConnectionsGiveEachRequestItsOwnReply) {
    TempFolder dir;
    const auto page_file = source_content() / "online" / "version_page.html";
    std::ifstream in(page_file, std::ios::binary);
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ServiceProcess svc("sqlite:" + (dir.path / "accounts.sqlite").string(), kAccount,
                       {"--workers", "2", "--throttle-name", "1000", "--throttle-address", "1000"});
    ASSERT_TRUE(svc.ok()) << svc.log();
    std::optional<OnlineSettingsScope> settings(std::in_place, svc.address(), kAccount);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    auto& web = engine.subsystem<zk::WebSubsystem>();

    // Users whose data differ in content and in length.
    constexpr int kUsers = 4;
    const auto name = [](int k) { return "reuser" + std::to_string(k); };
    const auto pass = [](int k) { return "secret-" + std::to_string(k); };
    const auto data = [](int k) {
        return std::string(40 + 700 * k, static_cast<char>('a' + k)) + " #" + std::to_string(k);
    };
    {
        std::vector<Operation> ops;
        for (int k = 0; k < kUsers; ++k)
            ops.push_back(RegisterUser(engine, name(k), pass(k), data(k)));
        for (const auto& op : ops)
            ASSERT_EQ(reply_of(engine, op), "Success");
    }

    // One request of several kinds, each with a reply of its own.
    struct Asked {
        std::string what, expected;
        std::optional<Operation> op;
        std::shared_ptr<zk::WebRequest> page;
    };
    int n = 0;
    const auto ask = [&] {
        const int k = n % kUsers, kind = (n / kUsers) % 4;
        ++n;
        Asked a;
        a.what = "request " + std::to_string(n) + " (kind " + std::to_string(kind) + ", " +
                 name(k) + ")";
        switch (kind) {
        case 0:
            a.op = GetUserData(engine, name(k), pass(k)), a.expected = data(k);
            break;
        case 1:
            a.op = LoginUser(engine, name(k), pass(k)), a.expected = "Success";
            break;
        case 2:
            a.op = LoginUser(engine, name(k), pass(k) + "?"), a.expected = "PassError";
            break;
        default:
            a.page = web.get(svc.address() + "/version"), a.expected = page;
            break;
        }
        return a;
    };
    int reused = 0, total = 0;
    const auto check = [&](Asked& a) {
        std::string got;
        if (a.op) {
            got = reply_of(engine, *a.op);
            reused += a.op->reused_connection();
        } else {
            EXPECT_TRUE(run_until(engine, [&] { return a.page->done(); }));
            got = a.page->text();
            reused += a.page->reused_connection();
        }
        ++total;
        EXPECT_EQ(got.size(), a.expected.size()) << a.what;
        EXPECT_TRUE(got == a.expected) << a.what << " got '" << got.substr(0, 60) << "'";
    };
    const auto in_a_row = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Asked a = ask();
            check(a);
        }
    };
    const auto burst = [&](int count) {
        std::vector<Asked> all;
        for (int i = 0; i < count; ++i)
            all.push_back(ask());
        for (auto& a : all)
            check(a);
    };

    in_a_row(16);
    EXPECT_GE(reused, total / 2) << "the connection was not kept between requests";
    burst(12);
    in_a_row(8);

    // Requests given up on while the service is still hashing their passwords (two
    // hash workers for six requests): their connections must not be reused.
    settings.emplace(svc.address(), kAccount, 0.02);
    std::vector<Operation> abandoned;
    for (int k = 0; k < 6; ++k)
        abandoned.push_back(GetUserData(engine, name(k % kUsers), pass(k % kUsers)));
    int timed_out = 0;
    for (const auto& op : abandoned) {
        reply_of(engine, op);
        timed_out += op.failed();
    }
    EXPECT_GT(timed_out, 0) << "no request was given up on";
    settings.emplace(svc.address(), kAccount);
    in_a_row(8);
    burst(8);

    // A body over the service's limit is refused before it is read.
    EXPECT_EQ(reply_of(engine, SetUserData(engine, name(0), pass(0), std::string(9000, 'd'))), "");
    in_a_row(4);

    // The service drops connections idle for 2 s; the client must notice, not fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    burst(6);
    in_a_row(6);
}

// A player whose connection stays open between requests must not hold up anyone
// else's: the service serves connections with more threads than it hashes with.
TEST(AccountService, AnIdleKeptConnectionHoldsUpNoOtherPlayer) {
    TempFolder dir;
    ServiceProcess svc("sqlite:" + (dir.path / "accounts.sqlite").string(), kAccount,
                       {"--workers", "1"});
    ASSERT_TRUE(svc.ok()) << svc.log();
    std::optional<OnlineSettingsScope> settings(std::in_place, svc.address(), kAccount);
    std::vector<std::unique_ptr<zk::Engine>> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(
            std::make_unique<zk::Engine>(zk::EngineConfig{source_content(), 1, true}));
        const std::string who = "player" + std::to_string(i);
        EXPECT_EQ(reply_of(*players.back(), RegisterUser(*players.back(), who, "secret", "x")),
                  "Success")
            << who;
    }
    // The late player gives up well before the service drops idle connections (2 s).
    settings.emplace(svc.address(), kAccount, 1.5);
    zk::Engine late(zk::EngineConfig{source_content(), 1, true});
    const auto page = late.subsystem<zk::WebSubsystem>().get(svc.address() + "/version");
    EXPECT_TRUE(run_until(late, [&] { return page->done(); }));
    EXPECT_FALSE(page->failed()) << page->error();
    EXPECT_EQ(page->status(), 200);
}

// The window is measured in real time: 4 s, so that a loaded machine answering the
// two wrong guesses slowly does not age the first one out before the third try.
TEST(AccountService, ThrottleLetsGoOnceTheFailuresAgeOut) {
    TempFolder dir;
    ServiceProcess svc("sqlite:" + (dir.path / "accounts.sqlite").string(), kAccount,
                       {"--throttle-name", "2", "--throttle-window", "4"});
    ASSERT_TRUE(svc.ok()) << svc.log();
    OnlineSettingsScope settings(svc.address(), kAccount);
    zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
    ASSERT_EQ(reply_of(engine, RegisterUser(engine, "target", "right-one", "Hello World")),
              "Success");
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "target", "wrong-1")), "PassError");
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "target", "wrong-2")), "PassError");
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "target", "right-one")), "Throttled");
    std::this_thread::sleep_for(std::chrono::milliseconds(4200));
    EXPECT_EQ(reply_of(engine, LoginUser(engine, "target", "right-one")), "Success");
}

TEST(AccountService, StopsCleanlyOnSigterm) {
    TempFolder dir;
    ServiceProcess svc("sqlite:" + (dir.path / "accounts.sqlite").string(), kAccount);
    ASSERT_TRUE(svc.ok()) << svc.log();
    {
        OnlineSettingsScope settings(svc.address(), kAccount);
        zk::Engine engine(zk::EngineConfig{source_content(), 1, true});
        // A registration in hand when the signal arrives still gets its answer.
        const Operation op = RegisterUser(engine, "lastone", "secret", "Hello World");
        // Frames until the request is sent; its password hash takes tens of milliseconds.
        for (int i = 0; i < 40; ++i) {
            engine.tick(1.0f / 120.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::thread stopper([&] { EXPECT_EQ(svc.terminate(), 0); });
        EXPECT_EQ(reply_of(engine, op), "Success");
        stopper.join();
    }
    const std::string log = svc.log();
    EXPECT_NE(log.find("SIGTERM, shutting down"), std::string::npos) << log;
    EXPECT_NE(log.find("account service stopped"), std::string::npos) << log;
}

TEST(AccountService, RefusesToStartWithoutAServiceAccount) {
    TempFolder dir;
    for (const std::string account : {"", "0", "no-dash-twice-"}) {
        ServiceProcess svc("sqlite:" + (dir.path / "accounts.sqlite").string(), account);
        EXPECT_FALSE(svc.ok()) << "started with '" << account << "'";
        EXPECT_NE(svc.log().find("no usable service account"), std::string::npos) << svc.log();
    }
}

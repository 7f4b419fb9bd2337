/*
 * Turns the length of a downloaded page into a verdict: start() launches the routine Check(),
 * which waits across frames for the reply and then writes the count, the flag and a coloured
 * message.
 */
#include "game/online/version_test.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "engine/web/online_settings.hpp"
#include "engine/web/text_units.hpp"
#include "engine/web/web_client.hpp"

ZK_REFLECT(VersionTest, zk::Component) {
    t.field("shuzhi", &VersionTest::shuzhi)
        .field("panduan", &VersionTest::panduan)
        .field("Version", &VersionTest::Version)
        .field("text1", &VersionTest::text1)
        .field("TrueVersion", &VersionTest::TrueVersion)
        .field("url", &VersionTest::url);
}

VersionTest::VersionTest() : url(zk::online_settings().version_page()) {}

void VersionTest::start() {
    start_routine(Check());
}

zk::Routine VersionTest::Check() {
    const auto request = engine()->subsystem<zk::WebSubsystem>().get(url);
    // Yields once per frame, so the game keeps running during the download.
    while (!request->done())
        co_await zk::next_frame();
    if (request->failed()) {
        // The verdict and the length keep what the scene shows.
        zk::log_warning("version check: " + request->error());
        co_return;
    }
    // Counts 16-bit units, not bytes: the character 新 adds 1 here, though it takes three bytes in
    // UTF-8.
    const size_t length = zk::utf16_length(request->text());
    if (zk::Text* t = text1.get()) t->text = std::to_string(length);
    TrueVersion = static_cast<float>(length);
    // Equality passes: with the default 8258, a page of 8257 units is refused and one of 8258
    // accepted.
    if (TrueVersion < shuzhi) {
        panduan = 0;
        if (zk::Text* v = Version.get()) {
            v->color = zk::Color{1, 0, 0, 1};
            v->text = "不是最新版本，请到贴吧或QQ群下载";
        }
    } else {
        panduan = 1;
        if (zk::Text* v = Version.get()) {
            v->color = zk::Color{0, 1, 0, 1};
            v->text = "已是最新版本";
        }
    }
}

/*
 * Adds the run's battle results to a stored archive and shows the totals as text. Values go from
 * the store into static mirrors, start() adds what each run counter has gained since the last
 * settlement, and one save commits the mirrors. The load has to come before the adding, and the
 * settled marks move only after a successful save. update() then rewrites the labels from the
 * mirrors on every call.
 */
#include "game/profile/wanjiadangan.hpp"

#include "engine/core/reflection.hpp"
#include "engine/ui/graphic.hpp"
#include "game/modes/fail.hpp"
#include "game/modes/pingfen.hpp"
#include "game/modes/victory.hpp"
#include "game/profile/profile_keys.hpp"
#include "game/weapons/warfactory.hpp"

#include <string>

int wanjiadangan::shengli = 0, wanjiadangan::shibai = 0, wanjiadangan::juqing = 0;
int wanjiadangan::sssScore = 0, wanjiadangan::sScore = 0, wanjiadangan::aScore = 0;
int wanjiadangan::bScore = 0, wanjiadangan::cScore = 0, wanjiadangan::dScore = 0;
int wanjiadangan::settledShengli = 0, wanjiadangan::settledShiBai = 0, wanjiadangan::settledSSS = 0;
int wanjiadangan::settledS = 0, wanjiadangan::settledA = 0, wanjiadangan::settledB = 0;
int wanjiadangan::settledC = 0, wanjiadangan::settledD = 0;

ZK_REFLECT(wanjiadangan, zk::Component) {
    t.field("sssText", &wanjiadangan::sssText).field("sText", &wanjiadangan::sText);
    t.field("aText", &wanjiadangan::aText).field("bText", &wanjiadangan::bText);
    t.field("cText", &wanjiadangan::cText).field("dText", &wanjiadangan::dText);
    t.field("shengliText", &wanjiadangan::shengliText)
        .field("shibaiText", &wanjiadangan::shibaiText);
    t.field("juqingText", &wanjiadangan::juqingText);
}
ZK_STATIC("wanjiadangan.shengli", &wanjiadangan::shengli);
ZK_STATIC("wanjiadangan.shibai", &wanjiadangan::shibai);
ZK_STATIC("wanjiadangan.juqing", &wanjiadangan::juqing);
ZK_STATIC("wanjiadangan.sssScore", &wanjiadangan::sssScore);
ZK_STATIC("wanjiadangan.sScore", &wanjiadangan::sScore);
ZK_STATIC("wanjiadangan.aScore", &wanjiadangan::aScore);
ZK_STATIC("wanjiadangan.bScore", &wanjiadangan::bScore);
ZK_STATIC("wanjiadangan.cScore", &wanjiadangan::cScore);
ZK_STATIC("wanjiadangan.dScore", &wanjiadangan::dScore);
ZK_STATIC("wanjiadangan.settledShengli", &wanjiadangan::settledShengli);
ZK_STATIC("wanjiadangan.settledShiBai", &wanjiadangan::settledShiBai);
ZK_STATIC("wanjiadangan.settledSSS", &wanjiadangan::settledSSS);
ZK_STATIC("wanjiadangan.settledS", &wanjiadangan::settledS);
ZK_STATIC("wanjiadangan.settledA", &wanjiadangan::settledA);
ZK_STATIC("wanjiadangan.settledB", &wanjiadangan::settledB);
ZK_STATIC("wanjiadangan.settledC", &wanjiadangan::settledC);
ZK_STATIC("wanjiadangan.settledD", &wanjiadangan::settledD);

namespace {

// Runs during static initialisation. The list it joins is a function-local static, so it exists
// whichever source file is initialised first.
[[maybe_unused]] const bool mirror = AddProfileMirror(wanjiadangan::LoadPlayerData);

// Must match ProfileKey::Archive index by index: entry 2 here is juqing and so is key 2. Swapping
// two entries would load one total into another's mirror.
int* const kMirrors[9] = {&wanjiadangan::shengli,  &wanjiadangan::shibai, &wanjiadangan::juqing,
                          &wanjiadangan::sssScore, &wanjiadangan::sScore, &wanjiadangan::aScore,
                          &wanjiadangan::bScore,   &wanjiadangan::cScore, &wanjiadangan::dScore};

} // namespace

// Overwrites all nine mirrors, so additions not yet saved are lost; start() uses this to undo them
// when a save is refused.
void wanjiadangan::LoadPlayerData() {
    for (int i = 0; i < 9; ++i)
        *kMirrors[i] = profile().get(ProfileKey::Archive[i]);
}

bool wanjiadangan::SavePlayerData() {
    return profile().set_all({{ProfileKey::Archive[0], shengli},
                              {ProfileKey::Archive[1], shibai},
                              {ProfileKey::Archive[2], juqing},
                              {ProfileKey::Archive[3], sssScore},
                              {ProfileKey::Archive[4], sScore},
                              {ProfileKey::Archive[5], aScore},
                              {ProfileKey::Archive[6], bScore},
                              {ProfileKey::Archive[7], cScore},
                              {ProfileKey::Archive[8], dScore}});
}

void wanjiadangan::start() {
    // The gains below are added to whatever the mirrors hold, so they must first hold the stored
    // totals.
    LoadPlayerData();
    // Assigned rather than added, so this flag needs no settled value: repeating it changes
    // nothing.
    if (Warfactory::tongguan == 1) juqing = 1;
    // The two references let the loops write through to the statics. The run value is a copy, so
    // the amount added and the amount marked as settled are the same.
    struct Counter {
        int& total;
        int run;
        int& settled;
    };
    const Counter counters[] = {
        {shengli, Victory::shengli, settledShengli}, {shibai, Fail::ShiBai, settledShiBai},
        {sssScore, pingfen::jiluSSS, settledSSS},    {sScore, pingfen::jiluS, settledS},
        {aScore, pingfen::jiluA, settledA},          {bScore, pingfen::jiluB, settledB},
        {cScore, pingfen::jiluC, settledC},          {dScore, pingfen::jiluD, settledD},
    };
    // With a stored total of 10, a run counter of 5 and 3 already settled, the total becomes 12.
    // Once settled is 5, the next start adds 0.
    for (const Counter& c : counters)
        c.total += c.run - c.settled;
    // Marks move only after the commit, so after a refusal the gain stays pending and the next
    // start() adds it again.
    if (SavePlayerData())
        for (const Counter& c : counters)
            c.settled = c.run;
    else
        LoadPlayerData(); // nothing was stored: show what the profile holds
    update();
}

void wanjiadangan::update() {
    // Built anew on each call because the values are copies; a static table would keep showing the
    // first numbers.
    const struct {
        const zk::Ref<zk::Text>& text;
        int value;
    } rows[] = {{sssText, sssScore}, {sText, sScore}, {aText, aScore},        {bText, bScore},
                {cText, cScore},     {dText, dScore}, {shengliText, shengli}, {shibaiText, shibai}};
    for (const auto& r : rows)
        if (zk::Text* t = r.text.get()) t->text = std::to_string(r.value);
    // Fixed Chinese whatever the language; refreshed each frame, so the label follows a
    // reset-all made on this screen. A value other than 0 or 1 matches neither text.
    if (zk::Text* t = juqingText.get()) {
        if (juqing == 0)
            t->text = "未通关";
        else if (juqing == 1)
            t->text = "已通关";
    }
}

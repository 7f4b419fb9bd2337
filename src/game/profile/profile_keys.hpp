#pragma once
// The profile's keys: every value the game keeps in the profile store, an integer under
// one of these names (an absent key reads 0). The names and the meaning of each value
// are the stored format: a profile written by one version is read by the next, so a
// key is never renamed and a value never changes meaning.

#include "engine/store/profile_store.hpp"

namespace ProfileKey {
/// Money total; may go below 0 (the lottery and battle entry charge while it is above 0).
inline constexpr const char* Money = "Money";
/// Score total.
inline constexpr const char* Score = "Score";
/// The battle archive: victories, defeats, story cleared (0 / 1), battles per grade.
inline constexpr const char* shengli = "shengli";
inline constexpr const char* shibai = "shibai";
inline constexpr const char* juqing = "juqing";
inline constexpr const char* sssScore = "sssScore";
inline constexpr const char* sScore = "sScore";
inline constexpr const char* aScore = "aScore";
inline constexpr const char* bScore = "bScore";
inline constexpr const char* cScore = "cScore";
inline constexpr const char* dScore = "dScore";
/// The nine archive keys in their load and save order.
inline constexpr const char* Archive[9] = {shengli, shibai, juqing, sssScore, sScore,
                                           aScore,  bScore, cScore, dScore};
/// First-run marker: 0 until the archive keys have been cleared once, then 1.
inline constexpr const char* Playerzhanji = "Playerzhanji";
/// Paint applied to the player's tank: 0 none (the model's own), 1, 2 or 3.
inline constexpr const char* caizhi = "caizhi";
/// Number of paints bought: 0, 1 or 2.
inline constexpr const char* caizhi2 = "caizhi2";
/// Paints owned, one bit each (1 = paint 1, 2 = paint 2). Kept beside "caizhi" and
/// "caizhi2" because those two cannot tell which paint was bought once another paint is
/// applied; 0 (absent) in profiles written before it existed.
inline constexpr const char* caizhiyongyou = "caizhiyongyou";
/// Lottery rewards held: each is one free battle entry.
inline constexpr const char* jiangli = "jiangli";
/// Settings: graphics quality, view distance, image-effect preset, grass, track marks.
inline constexpr const char* quality = "quality";
inline constexpr const char* shiye = "shiye";
inline constexpr const char* imageeffect = "imageeffect";
inline constexpr const char* grassbool = "grassbool";
inline constexpr const char* trackbool = "trackbool";
/// Music: 0 on (also never stored), 1 off.
inline constexpr const char* musicoff = "musicoff";
/// Desktop settings. A never-stored key (0) is each one's default; percentages are
/// stored plus one, so that 0 keeps meaning the default.
/// "fullscreen": 0 window, 1 full screen. "resolution": 0 as started, 1 1280x720,
/// 2 1600x900, 3 1920x1080, 4 2560x1440. "mousesens": mouse-look factor in percent + 1
/// (0: 100 %). "inverty": 1 = moving the mouse up lowers the view. "mastervolume",
/// "effectsvolume": percent + 1 (0: 100 %). "language": 0 the system's, 1 Chinese,
/// 2 English. "uiscale": display scale in percent + 1 (0: 100 %).
inline constexpr const char* fullscreen = "fullscreen";
inline constexpr const char* resolution = "resolution";
inline constexpr const char* mousesens = "mousesens";
inline constexpr const char* inverty = "inverty";
inline constexpr const char* mastervolume = "mastervolume";
inline constexpr const char* effectsvolume = "effectsvolume";
inline constexpr const char* language = "language";
inline constexpr const char* uiscale = "uiscale";
} // namespace ProfileKey

/// The running engine's profile store.
inline zk::ProfileStore& profile() {
    return zk::profile_store();
}

/// Adds a reload of shared mirrors from the store; mirror owners call it from a static
/// initialiser.
bool AddProfileMirror(void (*reload)());
/// Reloads every registered shared mirror (money, archive, paint, rewards, settings)
/// from the store. Reset-all calls it, so a mirror still holding the old values cannot
/// write them back with the next save.
void ReloadProfileMirrors();

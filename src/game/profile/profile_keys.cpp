#include "game/profile/profile_keys.hpp"

#include "game/menus/trackbool.hpp"

#include <vector>

namespace {

std::vector<void (*)()>& mirrors() {
    static std::vector<void (*)()> m;
    return m;
}

// Settings mirrors whose screens do not exist yet are reloaded here, so reset-all
// reaches them as well.
[[maybe_unused]] const bool track_mirror =
    AddProfileMirror([] { trackbool::trackkaiguan = profile().get(ProfileKey::trackbool); });

} // namespace

bool AddProfileMirror(void (*reload)()) {
    mirrors().push_back(reload);
    return true;
}

void ReloadProfileMirrors() {
    for (auto reload : mirrors())
        reload();
}

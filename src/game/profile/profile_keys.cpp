#include "game/profile/profile_keys.hpp"

#include "game/menus/settings.hpp"

#include <vector>

namespace {

std::vector<void (*)()>& mirrors() {
    static std::vector<void (*)()> m;
    return m;
}

// The settings' run-wide values are reloaded with the rest, so reset-all reaches them.
[[maybe_unused]] const bool track_mirror =
    AddProfileMirror([] { ApplyStoredSettings(); });

} // namespace

bool AddProfileMirror(void (*reload)()) {
    mirrors().push_back(reload);
    return true;
}

void ReloadProfileMirrors() {
    for (auto reload : mirrors())
        reload();
}

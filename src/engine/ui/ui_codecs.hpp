#pragma once
// How UI enums are written in content: by name, or as their number.

#include "engine/core/reflection.hpp"
#include "engine/ui/draw_list.hpp"

namespace zk {

/// Anchors written by name in content ("MiddleCenter") or as their number.
template <> struct Codec<TextAnchor> : CodecBase<TextAnchor> {
    static const char* name() { return "text anchor"; }
    static Json to_json(TextAnchor a) { return text_anchor_name(a); }
    static std::string from_json(const Json& j, TextAnchor& a, const RefResolver&) {
        if (auto n = json_integer(j, 0, 8)) {
            a = static_cast<TextAnchor>(*n);
            return {};
        }
        if (j.is_string())
            for (int i = 0; i <= 8; ++i)
                if (j.get<std::string>() == text_anchor_name(static_cast<TextAnchor>(i))) {
                    a = static_cast<TextAnchor>(i);
                    return {};
                }
        return "expected an alignment (UpperLeft ... LowerRight, or 0..8), found " + j.dump();
    }
};

} // namespace zk

#pragma once

#include <string>

namespace zk {

/// What is wrong with a content file, and where: the file and the place inside it
/// (a JSON pointer such as "/objects/2/components/0/speed", or "line 7").
struct ContentError {
    std::string file;
    std::string place;
    std::string message;

    std::string text() const {
        std::string s = file;
        if (!place.empty()) s += ": " + place;
        return s + ": " + message;
    }
};

/// One key as a step of such a place: '~' and '/' written as "~0" and "~1".
inline std::string pointer_key(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

} // namespace zk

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

} // namespace zk

// The persistent data folder: $XDG_DATA_HOME/kemora (default ~/.local/share/kemora), or the
// folder given with --data-dir. Created on first use.
#pragma once
#include <string>

namespace kemora {

class DataDir {
public:
    static void Override(const std::string& dir);
    // The folder path, created when missing (an error is logged when that fails).
    static const std::string& Path();
    static std::string File(const std::string& name);  // Path() + "/" + name
};

// Where content (levels, localization tables, sounds, looks) is read from.
class ContentDir {
public:
    static void Override(const std::string& dir);
    static const std::string& Path();
    static std::string File(const std::string& relative);
};

}  // namespace kemora

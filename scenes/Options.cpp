// Flag parsing: the built-in flags, then the flags that run modes registered.
#include "scenes/Options.h"

#include <charconv>
#include <sstream>

namespace kemora {
namespace {

std::vector<FlagSpec>& Registered() {
    static std::vector<FlagSpec> flags;
    return flags;
}

bool ParseDouble(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && out >= 0;
    } catch (...) {
        return false;
    }
}

}  // namespace

void RegisterFlag(FlagSpec spec) {
    for (auto& f : Registered())
        if (f.name == spec.name) return;
    Registered().push_back(std::move(spec));
}

std::optional<std::string> Options::Extra(const std::string& name) const {
    for (auto it = extra.rbegin(); it != extra.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

std::string Usage() {
    std::ostringstream u;
    u << "usage: kemora [options]\n"
         "  --headless            no window and no audio device; fixed 1/60 s steps, as fast as possible\n"
         "  --data-dir DIR        persistent data folder (default $XDG_DATA_HOME/kemora)\n"
         "  --seed N              seed of the random generator\n"
         "  --seconds S           quit after S seconds of game time\n"
         "  --prefs               print the preference store as one JSON object and exit\n"
         "  --log FILE            also write the log to FILE\n"
         "  --platform P          android, ios or pc (default pc)\n"
         "  --mobile / --desktop  same as --platform android / --platform pc\n"
         "  --version             print the version and exit\n"
         "  --help                print this help and exit\n";
    for (auto& f : Registered())
        u << "  --" << f.name << (f.takesValue ? " " + f.valueNames : "") << "  " << f.help << "\n";
    return u.str();
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    auto fail = [&](const std::string& msg) {
        r.ok = false;
        r.error = msg;
        return r;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") o.headless = true;
        else if (a == "--prefs") o.printPrefs = true;
        else if (a == "--version") o.version = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--mobile") o.platform = "android";
        else if (a == "--desktop") o.platform = "pc";
        else if (a == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (a == "--log") {
            if (!value(v) || v.empty()) return fail("--log needs a file");
            o.logFile = v;
        } else if (a == "--platform") {
            if (!value(v) || (v != "android" && v != "ios" && v != "pc"))
                return fail("--platform takes android, ios or pc");
            o.platform = v;
        } else if (a == "--seed") {
            uint64_t n = 0;
            if (!value(v)) return fail("--seed needs a number");
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || p != v.data() + v.size()) return fail("--seed needs a number");
            o.seed = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v) || !ParseDouble(v, s)) return fail("--seconds needs a number of seconds");
            o.seconds = s;
        } else if (a.rfind("--", 0) == 0) {
            std::string name = a.substr(2);
            const FlagSpec* spec = nullptr;
            for (auto& f : Registered())
                if (f.name == name) spec = &f;
            if (!spec) return fail("unknown option " + a);
            if (spec->takesValue) {
                if (!value(v)) return fail("--" + name + " needs a value");
                for (int k = 1; k < spec->valueCount; ++k) {
                    std::string more;
                    if (!value(more)) return fail("--" + name + " needs " + spec->valueNames);
                    v += "\n" + more;
                }
            } else {
                v = "1";
            }
            o.extra.emplace_back(name, v);
        } else {
            return fail("unexpected argument " + a);
        }
    }
    return r;
}

}  // namespace kemora

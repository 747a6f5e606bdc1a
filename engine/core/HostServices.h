#pragma once
// What the host platform lends a world: the preference store and the application services.
// They live in engine/platform, which installs a factory at start-up; the core knows only their
// names, so the layers stay one way.
#include <memory>

namespace strat {

class PreferenceStore;
class AppServices;
struct WorldConfig;

class HostServices {
public:
    virtual ~HostServices() = default;
    virtual PreferenceStore& prefs() = 0;
    virtual AppServices& app() = 0;

    using Factory = std::unique_ptr<HostServices> (*)(const WorldConfig& config);
    // Worlds created afterwards get their services from it.
    static void SetFactory(Factory f) { factory_ = f; }
    static Factory factory() { return factory_; }

private:
    static inline Factory factory_ = nullptr;
};

} // namespace strat

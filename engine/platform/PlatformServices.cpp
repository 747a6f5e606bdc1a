// The platform's side of HostServices: each world gets its own preference store (read from the
// save directory, memory-only without one) and application services.
#include "engine/core/HostServices.h"
#include "engine/core/World.h"
#include "engine/platform/App.h"
#include "engine/platform/Prefs.h"

namespace strat {
namespace {
class PlatformServices final : public HostServices {
public:
    explicit PlatformServices(const WorldConfig& config)
        : prefs_(config.saveDir.empty() ? std::filesystem::path() : config.saveDir / "prefs.json") {
        if (!config.saveDir.empty()) prefs_.Load();
    }
    PreferenceStore& prefs() override { return prefs_; }
    AppServices& app() override { return app_; }

private:
    PreferenceStore prefs_;
    AppServices app_;
};

const bool installed = [] {
    HostServices::SetFactory([](const WorldConfig& config) -> std::unique_ptr<HostServices> {
        return std::make_unique<PlatformServices>(config);
    });
    return true;
}();
} // namespace
} // namespace strat

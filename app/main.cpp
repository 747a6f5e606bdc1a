// strat: opens the window and plays from the launch scene, or runs headless.
#include "app/Options.h"
#include "app/Runner.h"

int main(int argc, char** argv) {
    strat::app::Options opts;
    std::string error;
    if (!strat::app::ParseOptions(argc, argv, opts, error)) {
        std::fprintf(stderr, "strat: %s\n%s", error.c_str(), strat::app::Usage());
        return 2;
    }
    if (opts.help) {
        std::fputs(strat::app::Usage(), stdout);
        return 0;
    }
    return strat::app::Run(opts);
}

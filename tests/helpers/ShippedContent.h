#pragma once
// A world config on the repository's own content folder, for scene tests that load shipped
// scenes and templates.
#include "engine/core/World.h"

namespace strat::test {

inline WorldConfig ShippedContent() {
    WorldConfig c;
    c.contentDir = STRAT_SOURCE_DIR "/content";
    return c;
}

} // namespace strat::test

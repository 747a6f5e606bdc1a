#pragma once
// The kind of a carriable unit, shared by every unit of that kind: its id (the key of the
// carried counts and of the panel's buttons, and how saved units find their template again), the
// icon its buttons show, and whether carried units of this kind go on to the next level.
#include "engine/core/Reflect.h"

#include <string>

namespace strat {

struct PickableInfo {
    std::string uniqNameID;
    std::string itemIcon; // texture name shown on the panel's buttons
    bool SaveBetweenScenes = false;

    void Reflect(Reflector& r) {
        r("uniqNameID", uniqNameID)("itemIcon", itemIcon)("SaveBetweenScenes", SaveBetweenScenes);
    }
};

} // namespace strat

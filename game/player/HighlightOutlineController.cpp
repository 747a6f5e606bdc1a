/*
 * Applies one on/off state to a list of outlines and remembers it in a flag, starting from the
 * designer's setting.
 */
#include "game/player/HighlightOutlineController.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"

#include "engine/render/Outline.h"

namespace strat {

STRAT_REGISTER_COMPONENT(HighlightOutlineController)

void HighlightOutlineController::Reflect(Reflector& r) {
    r("outline", outline)("valueOnStart", valueOnStart);
}

void HighlightOutlineController::OnCreate() {
    // Off is applied explicitly too, so outlines left enabled in content match highlighted_ from
    // the start.
    if (valueOnStart)
        OnHighlight();
    else
        OffHiglight();
}

void HighlightOutlineController::OnHighlight() {
    highlighted_ = true;
    for (const Ref<Outline>& o : outline)
        if (Outline* ol = o.get()) ol->SetEnabled(true);
}

void HighlightOutlineController::OffHiglight() {
    highlighted_ = false;
    for (const Ref<Outline>& o : outline)
        if (Outline* ol = o.get()) ol->SetEnabled(false);
}

} // namespace strat

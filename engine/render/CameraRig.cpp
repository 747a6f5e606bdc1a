/*
 * Registers the rig with the render system while enabled; each enabling requests a snap, so
 * damping is skipped at first.
 */
#include "engine/render/CameraRig.h"

#include "engine/core/ComponentType.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace strat {

void CameraRig::OnEnabled() {
    snap_ = true;
    world().System<RenderSystem>().Add(this);
}
void CameraRig::OnDisabled() { world().System<RenderSystem>().Remove(this); }

STRAT_REGISTER_COMPONENT(CameraRig)

} // namespace strat

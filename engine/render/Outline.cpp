/*
 * Keeps an enabled outline in the render system's list, which BuildOutlines walks when a camera's
 * frame is built.
 */
#include "engine/render/Outline.h"

#include "engine/core/ComponentType.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace strat {

void Outline::OnEnabled() { world().System<RenderSystem>().Add(this); }
void Outline::OnDisabled() { world().System<RenderSystem>().Remove(this); }

STRAT_REGISTER_COMPONENT(Outline)

} // namespace strat

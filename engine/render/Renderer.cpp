/*
 * Adds each renderer to its world's RenderSystem when it is enabled, removes it when disabled, and
 * registers the two drawable components.
 */
#include "engine/render/Renderer.h"

#include "engine/core/ComponentType.h"

#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace strat {

void Renderer::OnEnabled() { world().System<RenderSystem>().Add(this); }
void Renderer::OnDisabled() { world().System<RenderSystem>().Remove(this); }

STRAT_REGISTER_COMPONENT(MeshRenderer)
STRAT_REGISTER_COMPONENT(LineRenderer)

} // namespace strat

/*
 * Measures the bounds of the ground pieces, then sets the main camera's size and place from them.
 * Nothing here restores the canvases, rigs, camera or fog, so the world stays in map view
 * afterwards.
 */
#include "app/MapView.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavGeometry.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <vector>

namespace strat::app {

bool ShowMap(World& world) {
    Camera* camera = Camera::Main(world);
    if (!camera) return false;
    // The ground the level is played on frames the map.
    Vec3 lo(1e9f), hi(-1e9f);
    std::vector<NavGeometry*> ground;
    world.FindComponents(ground);
    // lo and hi start crossed over, so the first piece sets both.
    for (NavGeometry* g : ground) {
        const SceneObject& o = g->object();
        const Vec3 half = glm::abs(o.worldScale()) * 0.5f;
        lo = glm::min(lo, o.position() - half);
        hi = glm::max(hi, o.position() + half);
    }
    if (ground.empty()) lo = Vec3(-30, 0, -30), hi = Vec3(30, 0, 30);

    std::vector<Canvas*> canvases;
    world.FindComponents(canvases);
    for (Canvas* c : canvases)
        if (c->Mode == CanvasMode::ScreenSpace) c->object().SetActive(false);
    std::vector<CameraRig*> rigs;
    world.FindComponents(rigs);
    for (CameraRig* r : rigs) r->SetEnabled(false);

    const Vec3 centre = (lo + hi) * 0.5f;
    const float aspect = std::max(camera->aspect(), 0.1f);
    camera->Projection = Projection::Orthographic;
    // OrthographicSize is half the view's height, so the half width is divided by the aspect to
    // make it fit too. For the 60 by 60 default at aspect 0.5625, max(30, 53.3) times 1.04 is
    // about 55.5.
    camera->OrthographicSize = 1.04f * std::max((hi.z - lo.z) * 0.5f, (hi.x - lo.x) * 0.5f / aspect);
    camera->Near = 0.3f;
    camera->Far = 200;
    camera->object().SetParent(nullptr, true);
    camera->object().SetPosition({centre.x, hi.y + 60, centre.z});
    camera->object().SetRotation(math::Euler(90, 0, 0));
    Lighting& light = world.System<RenderSystem>().lighting();
    light.fogStart = 1e6f;
    light.fogMax = 0;
    return true;
}

} // namespace strat::app

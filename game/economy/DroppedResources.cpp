/*
 * Takes a pick-up from waiting through flight to consumed. OnTriggerEnter picks the target, OnTick
 * flies to it, and Consume credits the amount and gives the object back. `Magneting` marks the
 * flight and `Consumed` blocks everything after it until OnSpawn resets both.
 */
#include "game/economy/DroppedResources.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "game/core/PoolManager.h"
#include "game/economy/PlayerResourcesManager.h"
#include "game/economy/PlayerScript.h"
#include "game/meta/GameManager.h"

namespace strat {

STRAT_REGISTER_COMPONENT(DroppedResources)

void DroppedResources::Reflect(Reflector& r) { r("Delay", Delay)("ResID", ResID)("ResCount", ResCount); }

void DroppedResources::OnSpawn() {
    _d = 0;
    Spd = 0;
    Consumed = false;
    Magneting = nullptr;
}

void DroppedResources::OnTriggerEnter(Collider& other) {
    if (Consumed || !(_d >= Delay) || Magneting.get()) return;
    SceneObject* body = &other.object();
    // The collider may sit on a child of the player, so when its own object has no PlayerScript
    // the attached body's object is tried.
    if (!body->GetComponent<PlayerScript>())
        if (PhysicsBody* b = other.attachedBody()) body = &b->object();
    if (!body->GetComponent<PlayerScript>()) return;
    Magneting = body;
    Spd = 2;
}

void DroppedResources::OnTick() {
    if (Consumed) return;
    const float dt = world().time().deltaTime;
    _d += dt;
    SceneObject* to = Magneting.get();
    // If the target disappears in flight the pick-up stops where it is, and the next player body
    // to enter can draw it.
    if (!to) return;
    SceneObject& self = object();
    const Vec3 target = to->position();
    self.SetPosition(math::MoveTowards(self.position(), target, Spd * dt));
    // Speed starts at 2 when drawn and grows by 1 per second, so it is 3 after one second.
    Spd += dt;
    if (glm::distance(self.position(), target) < 0.1f) Consume();
}

void DroppedResources::OnDisabled() {
    // Switched off in flight: credit it now, or it is lost.
    if (Magneting.get() && !Consumed) Consume();
}

void DroppedResources::Consume() {
    // Marked first: going back to the pool switches it off, which must not credit it again.
    Consumed = true;
    if (PlayerResourcesManager* m = PlayerResourcesManager::Instance(world())) m->AddRes(ResID, ResCount);
    SceneObject& self = object();
    GameManager* gm = GameManager::Instance();
    if (ToolBox::PoolManager* pools = gm ? gm->PoolManager.get() : nullptr)
        pools->Despawn(&self);
    else
        self.SetActive(false);
}

} // namespace strat

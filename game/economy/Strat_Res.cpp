#include "game/economy/Strat_Res.h"

#include "engine/anim/Animator.h"
#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "game/economy/Strat_ResCollector.h"

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_Res)

void Strat_Res::Reflect(Reflector& r) { r("height", height)("ResType", ResType); }

Strat_ResCollector* Strat_Res::Holder() const { return holder_.get(); }

void Strat_Res::OnCreate() { look_ = object().GetComponentInChildren<Animator>(true); }

void Strat_Res::ResetForReuse() {
    // A copy given back while a stack still listed it (a stacked coin returned by hand) must not
    // stay listed there, or two stacks could end up holding it.
    if (Strat_ResCollector* h = holder_.get()) h->Forget(this, true);
    holder_ = nullptr;
    picked = false;
    MagnetTo = nullptr;
    Vel = kStartVel;
    lifespan = 0;
    object().SetActive(true);
}

void Strat_Res::OnDespawn() {
    if (Strat_ResCollector* h = holder_.get()) h->Forget(this, true);
    holder_ = nullptr;
}

void Strat_Res::OnDestroyed() {
    if (Strat_ResCollector* h = holder_.get()) h->Forget(this, false);
    holder_ = nullptr;
}

void Strat_Res::SyncLook() {
    const int want = picked ? 1 : 0;
    if (want == lookPicked_) return;
    if (Animator* a = look_.get()) {
        a->SetBool("picked", picked);
        lookPicked_ = want;
    }
}

void Strat_Res::OnTick() {
    const float dt = world().time().deltaTime;
    lifespan += dt;
    SyncLook();
    if (picked) return;
    Strat_ResCollector* to = MagnetTo.get();
    if (!to) return;
    // A magnet that stopped receiving (its owner died on the way) lets go: the item lies where
    // it is, free for the next collector, instead of joining a dead stack.
    if (!to->RecievesRes || !to->activeAndEnabled()) {
        MagnetTo = nullptr;
        return;
    }
    Vel += kAccel * dt;
    SceneObject& self = object();
    const Vec3 target = to->object().position();
    const Vec3 at = math::MoveTowards(self.position(), target, Vel * dt);
    self.SetPosition(at);
    if (glm::distance(at, target) < kArriveDistance) {
        to->InsertRes(this);
        picked = true;
        SyncLook();
    }
}

void Strat_Res::OnTriggerStay(Collider& other) {
    if (!(lifespan > kAttractAfter) || picked) return;
    Strat_ResCollector* c = other.object().GetComponent<Strat_ResCollector>();
    if (!c)
        if (PhysicsBody* body = other.attachedBody()) c = body->object().GetComponent<Strat_ResCollector>();
    if (!c || !c->RecievesRes || !c->activeAndEnabled()) return;
    MagnetTo = c;
}

} // namespace strat

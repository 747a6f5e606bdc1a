#include "game/economy/Strat_PayZone.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "game/core/PoolManager.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/level/Strat_LevelManager.h"
#include "game/meta/GameManager.h"

#include <algorithm>
#include <string>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_PayZone)

namespace {

Strat_ResCollector* CollectorOf(Collider& other) {
    if (Strat_ResCollector* c = other.object().GetComponent<Strat_ResCollector>()) return c;
    if (PhysicsBody* body = other.attachedBody()) return body->object().GetComponent<Strat_ResCollector>();
    return nullptr;
}

bool Gone(const SceneObject* o) { return !o || o->destroyQueued(); }

} // namespace

void Strat_PayZone::Reflect(Reflector& r) {
    r("ResType", ResType)("Cost", Cost)("FilledIn", FilledIn)("NeededText", NeededText);
    r("FillImg", FillImg)("FillDelayTimer", FillDelayTimer)("first_delay", first_delay);
}

void Strat_PayZone::ResetDelayTimer() {
    delay_timer = first_delay;
    if (UiImage* img = FillDelayTimer.get()) img->FillAmount = 0;
}

float Strat_PayZone::FillFraction() const {
    if (Cost <= 0) return 1;
    return std::clamp(float(FilledIn) / float(Cost), 0.0f, 1.0f);
}

float Strat_PayZone::DelayFraction() const {
    // A delay of 0 (or less) has always run out; dividing by it would give NaN.
    if (!(first_delay > 0)) return 1;
    return std::clamp(1 - delay_timer / first_delay, 0.0f, 1.0f);
}

void Strat_PayZone::GiveBack(SceneObject& item) {
    GameManager* gm = GameManager::Instance();
    ToolBox::PoolManager* pools = gm ? gm->PoolManager.get() : nullptr;
    ToolBox::PoolType key{};
    // Only the pool that made it takes it; handing a plain copy to a pool would only switch it
    // off and leave it lying about inactive.
    if (pools && pools->KeyOf(item, key))
        pools->Despawn(key, &item);
    else
        item.world().Destroy(&item);
}

void Strat_PayZone::OnStart() {
    delay_timer = first_delay;
    // The sign faces the screen: the zone turns about Y to the camera's heading. A camera
    // looking straight down has none, and the zone keeps its own.
    if (Camera* cam = Camera::Main(world())) {
        Vec3 fwd = cam->object().forward();
        fwd.y = 0;
        if (glm::length(fwd) > 1e-4f) object().SetRotation(math::LookRotation(glm::normalize(fwd)));
    }
}

void Strat_PayZone::OnTriggerEnter(Collider& other) {
    if (CollectorOf(other)) ResetDelayTimer();
}

void Strat_PayZone::OnTriggerExit(Collider& other) {
    if (CollectorOf(other)) ResetDelayTimer();
}

void Strat_PayZone::OnTriggerStay(Collider& other) {
    if (!FilledAction) return;
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world()); m && m->DisablePlacing) return;
    Strat_ResCollector* c = CollectorOf(other);
    if (!c) return;
    // The collector must hold the rest of the price plus what is already on its way; nothing is
    // ever taken in part.
    const long long need = (long long)Cache + Cost - FilledIn;
    if (need <= 0 || c->ResCount(ResType) < need) return;
    if (delay_timer > 0) {
        delay_timer -= world().time().fixedDeltaTime;
        return;
    }
    if ((long long)FilledIn + Cache >= Cost) return;
    Strat_Res* item = c->EjectRes(ResType);
    if (!item) return;
    Cache += 1;
    if (TempFlyCoin.capacity() == TempFlyCoin.size())
        TempFlyCoin.reserve(std::max<size_t>(16, TempFlyCoin.size() * 2));
    TempFlyCoin.emplace_back(&item->object());
    counter += 1;
    if (counter == Cost) {
        ResetDelayTimer();
        counter = 0;
        FilledAction();
    }
}

void Strat_PayZone::OnTick() {
    const int need = Cost - FilledIn;
    if (UiText* t = NeededText.get(); t && (!shownNeedSet_ || need != shownNeed_)) {
        t->SetText(std::to_string(need));
        shownNeed_ = need;
        shownNeedSet_ = true;
    }
    triggered = FilledIn >= Cost;
    if (UiImage* img = FillImg.get()) img->FillAmount = FillFraction();

    const float dt = world().time().deltaTime;
    const Vec3 target = object().position();
    // In place, keeping the list's room: landed and vanished items leave it.
    size_t keep = 0;
    for (size_t i = 0; i < TempFlyCoin.size(); ++i) {
        SceneObject* coin = TempFlyCoin[i].get();
        bool landed = Gone(coin); // one destroyed on the way was paid all the same
        if (!landed) {
            const Vec3 at = math::MoveTowards(coin->position(), target, kFlySpeed * dt);
            coin->SetPosition(at);
            landed = glm::distance(at, target) < kArriveDistance;
            if (landed) GiveBack(*coin);
        }
        if (landed) {
            FilledIn += 1;
            Cache = std::max(0, Cache - 1);
        } else {
            TempFlyCoin[keep++] = TempFlyCoin[i];
        }
    }
    TempFlyCoin.resize(keep);

    _cd -= dt;
    if (UiImage* img = FillDelayTimer.get()) img->FillAmount = DelayFraction();
}

void Strat_PayZone::OnDisabled() {
    // The items in the air were taken from a stack: they count now, up to the price, and go home.
    if (Cache > 0) FilledIn = std::max(FilledIn, int(std::min<long long>(Cost, (long long)FilledIn + Cache)));
    if (!world().shuttingDown())
        for (const Ref<SceneObject>& r : TempFlyCoin)
            if (SceneObject* coin = r.get(); !Gone(coin)) GiveBack(*coin);
    TempFlyCoin.clear();
    Cache = 0;
}

} // namespace strat

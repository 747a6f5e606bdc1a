#include "game/economy/Strat_ResCollector.h"

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "game/combat/Strat_HealthController.h"
#include "game/core/SoundsManager.h"
#include "game/economy/Strat_Res.h"

#include <algorithm>

namespace strat {

STRAT_REGISTER_COMPONENT(Strat_ResCollector)

void Strat_ResCollector::Reflect(Reflector& r) {
    r("ResourcesPar", ResourcesPar)("RecievesRes", RecievesRes)("DisplayMax", DisplayMax);
}

void Strat_ResCollector::CheckContent(std::vector<FieldFault>& faults) const {
    if (!ResourcesPar) faults.push_back({"ResourcesPar", "the stack needs a base object"});
}

SceneObject& Strat_ResCollector::Base() const {
    SceneObject* par = ResourcesPar.get();
    return par ? *par : object();
}

void Strat_ResCollector::OnStart() {
    if (listening_) return;
    if (Strat_HealthController* hc = GetComponent<Strat_HealthController>()) {
        listening_ = true;
        hc->OnDeath.Add([self = Ref<Strat_ResCollector>(this)](const Strat_DamageInstance& d) {
            if (Strat_ResCollector* c = self.get()) c->OnDeath(d);
        });
    }
}

void Strat_ResCollector::InsertRes(Strat_Res* R) {
    if (!R || R->destroyQueued() || R->object().destroyQueued()) return;
    // Already in a stack (this one or another): inserting again would count it twice.
    if (R->holder_.get()) return;
    if (MyRes.capacity() == MyRes.size()) MyRes.reserve(std::max<size_t>(32, MyRes.size() * 2));
    float s = 0;
    for (const Ref<Strat_Res>& r : MyRes)
        if (const Strat_Res* item = r.get()) s += item->height;
    MyRes.emplace_back(R);
    R->holder_ = this;
    R->picked = true;
    R->MagnetTo = nullptr;
    SceneObject& o = R->object();
    o.SetParent(&Base(), true);
    o.SetLocalPosition({0, s, 0});
    o.SetLocalRotation(Quat(1, 0, 0, 0));
    UpdateResStack();
    SoundsManager::CreateSoundOnCamera("fx:coin", 1, true);
}

void Strat_ResCollector::Forget(const Strat_Res* R, bool relayout) {
    std::erase_if(MyRes, [R](const Ref<Strat_Res>& r) { return r.get() == R; });
    if (relayout && !destroyQueued() && !object().destroyQueued()) UpdateResStack();
}

void Strat_ResCollector::UpdateResStack() {
    // Items destroyed meanwhile (a scene unload, a coin returned by hand) close up the stack.
    std::erase_if(MyRes, [](const Ref<Strat_Res>& r) {
        const Strat_Res* item = r.get();
        return !item || item->destroyQueued() || item->object().destroyQueued();
    });
    float s = 0;
    for (size_t i = 0; i < MyRes.size(); ++i) {
        Strat_Res* item = MyRes[i].get();
        SceneObject& o = item->object();
        const Vec3 at(0, s, 0);
        if (o.localPosition() != at) o.SetLocalPosition(at);
        o.SetActive(static_cast<long long>(i) <= DisplayMax);
        s += item->height;
    }
}

Strat_Res* Strat_ResCollector::EjectRes(int type) {
    if (MyRes.empty()) return nullptr;
    for (size_t n = MyRes.size(); n-- > 0;) {
        Strat_Res* item = MyRes[n].get();
        if (!item || static_cast<int>(item->ResType) != type) continue;
        SceneObject& o = item->object();
        // A hidden item leaves from the top of the visible stack, not from up in the air.
        if (static_cast<long long>(n) + 1 > DisplayMax)
            o.SetLocalPosition({0, item->height * float(DisplayMax), 0});
        o.SetParent(nullptr, true);
        o.SetActive(true);
        MyRes.erase(MyRes.begin() + static_cast<long>(n));
        item->holder_ = nullptr;
        UpdateResStack();
        return item;
    }
    return nullptr;
}

int Strat_ResCollector::ResCount(int type) const {
    int n = 0;
    for (const Ref<Strat_Res>& r : MyRes)
        if (const Strat_Res* item = r.get(); item && static_cast<int>(item->ResType) == type) ++n;
    return n;
}

void Strat_ResCollector::OnDeath(const Strat_DamageInstance& /*dinst*/) {
    RecievesRes = false;
    const Vec3 here = object().position();
    Random& rng = world().random();
    // The items leave the stack for good: free, shown and lying around the body, so that another
    // collector may take each of them once (kept in the list, they would fly back and count twice).
    for (const Ref<Strat_Res>& r : MyRes) {
        Strat_Res* item = r.get();
        if (!item) continue;
        item->holder_ = nullptr;
        item->picked = false;
        item->MagnetTo = nullptr;
        item->Vel = Strat_Res::kStartVel;
        item->lifespan = 0;
        SceneObject& o = item->object();
        o.SetParent(nullptr, true);
        o.SetActive(true);
        const float r1 = rng.Range(-1.0f, 1.0f);
        const float r2 = rng.Range(-1.0f, 1.0f);
        o.SetPosition(here + Vec3(r2, 0, r1));
    }
    MyRes.clear();
}

} // namespace strat

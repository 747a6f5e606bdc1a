#pragma once
// Anything that gathers resource items; the character carries one. Items sit on `ResourcesPar`
// bottom first, each at the summed height of those below it; items past `DisplayMax` are carried
// but hidden (their objects inactive), so a tall stack costs nothing to draw or touch.
//
// A stack never lists an item twice, and an item is listed by at most one stack. When the
// collector's health controller reports death the stack is emptied: every item is freed (no
// magnet, not picked, shown, detached) and scattered around the collector for others to take.
#include "engine/core/Component.h"
#include "game/economy/Strat_ResEnum.h"

#include <vector>

namespace strat {

class Strat_HealthController;
class Strat_Res;
struct Strat_DamageInstance;

class Strat_ResCollector : public Component {
public:
    Ref<SceneObject> ResourcesPar;     // required: the stack's base; stacked items are its children
    std::vector<Ref<Strat_Res>> MyRes; // the stack, bottom first
    bool RecievesRes = true;           // whether items may start flying here
    int DisplayMax = 25;               // items 0..DisplayMax are shown

    // Puts R on top of the stack; an item already in a stack is left where it is.
    void InsertRes(Strat_Res* R);
    void UpdateResStack();
    // The topmost item of that type, detached (world pose kept) and shown, still picked; null
    // when there is none.
    Strat_Res* EjectRes(int type);
    Strat_Res* EjectRes(Strat_ResEnum type) { return EjectRes(static_cast<int>(type)); }
    int ResCount(int type) const;
    int ResCount(Strat_ResEnum type) const { return ResCount(static_cast<int>(type)); }
    void OnDeath(const Strat_DamageInstance& dinst);

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;

private:
    friend class Strat_Res;
    // Drops R from the list (it was given back to a pool or destroyed); the rest close up
    // unless the stack is going away too.
    void Forget(const Strat_Res* R, bool relayout);
    SceneObject& Base() const;
    bool listening_ = false;
};

} // namespace strat

#pragma once
// Physics pieces of an actor (plates, wheels, crates) held kinematic while it lives; at death
// they are released and thrown by one explosion push from a point in the object's own frame.
// A piece switched off until then (chunks hidden inside a body, which then cost nothing while
// the actor lives) is switched on as it is released. Alive again (a pool's next life, a
// revive), the pieces are held again at their first local poses, still, shown as they were.
#include "engine/core/World.h"
#include "game/combat/Strat_DamageInstance.h"

#include <vector>

namespace strat {

class PhysicsBody;
class Strat_HealthController;

class Strat_PhysOnDeath : public Component {
public:
    static constexpr float kBlastRadius = 10;

    std::vector<Ref<PhysicsBody>> Bodies;
    Ref<Strat_HealthController> HC;
    float ExplForce = 0;
    Vec3 ForceShift{0}; // blast centre: right, up, forward of the object, in its own axes

    virtual void OnDeath(const Strat_DamageInstance& d);
    // Pieces kinematic, at rest, back at their local poses from start.
    void Rearm();
    Vec3 BlastCentre() const;

    void Reflect(Reflector& r) override {
        r("Bodies", Bodies)("HC", HC)("ExplForce", ExplForce)("ForceShift", ForceShift);
    }
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;

private:
    struct Pose {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        bool active = true;
    };
    std::vector<Pose> poses_; // per entry of Bodies, taken at start
    bool released_ = false;
};

} // namespace strat

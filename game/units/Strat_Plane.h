#pragma once
// A plane whose flight the player buys: it takes off along its route from the parking spot,
// climbing to its flying height, circles the character (keeping it on the plane's left) for
// Length seconds with the level camera widened, then flies back to the route's end and lands
// along the route in reverse.
//
// The parked and the flying plane are two objects: only the flying one moves, and it is hidden
// while the plane is idle (also at scene start). A route without points gives no flight.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <vector>

namespace strat {

class MovePath;

class Strat_Plane : public Component {
public:
    Ref<MovePath> LandingPath;     // required; its first point is the parking spot
    Ref<SceneObject> IdleObject;   // required: the parked plane, shown while idle
    Ref<SceneObject> ActiveObject; // required: the flying plane, shown while it flies
    std::vector<Vec3> MPth;        // the route's points, read at activation
    float FlyHeight = 7;
    float h = 0;                // present height
    float LinearSpeed = 8;      // units/s
    float AngularSpeed = 180;   // degrees/s while circling
    float CircleRadius = 8;     // distance from the character within which it circles
    float Length = 30;          // seconds in the air before it turns home
    float tmr = -1;             // seconds left in the air; below 0: returning or idle
    int stg = 0;                // 0 on the route, 1 circling (or heading for the route's end)
    int _pid = 0;               // the route point flown to
    float FOVOnActivation = 70; // the camera's field of view while the plane flies

    static constexpr float kClimbRate = 2;   // units/s up and down
    static constexpr float kReachRadius = 1; // a route point counts as reached this close (flat)

    // Starts a flight from the parking spot, on the ground. Nothing happens without a route.
    void Activate();
    bool flying() const;

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

private:
    void Park();
    // Turns the flying plane at once to look along the flat direction to p.
    void Face(SceneObject& plane, Vec3 p) const;
    // Moves it toward p by at most the flying step, then puts it at height h.
    void FlyTo(SceneObject& plane, Vec3 p, float dt) const;
    static bool Within(const SceneObject& plane, Vec3 p);
};

} // namespace strat

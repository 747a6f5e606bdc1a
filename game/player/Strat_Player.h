#pragma once
// The character the user steers: walks the navigation mesh relative to the camera from the
// "Horizontal"/"Vertical" axes, faces where it walks, drives its legs and torso animators, picks
// the nearest living enemy in front of it, yaws the torso toward it and keeps its gun firing.
// It also shows the placement circle while a held pickable carries a turret, forwards the
// joystick to a vehicle it drives, loops the footstep sound, runs the fail sequence on death,
// and passes experience and spent leveling points on to the leveling record.
//
// One per level scene, reached through Instance(). The character sets the health controllers'
// kill-experience hook of its world while it is enabled.
#include "engine/core/World.h"
#include "game/combat/Strat_TargetFinder.h"
#include "game/core/SoundsManager.h"
#include "game/level/ILevelCharacter.h"
#include "game/meta/LevelingData.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace strat {

class Animator;
class BoxCollider;
class Camera;
class NavAgent;
class Renderer;
class Strat_BaseWeapon;
class Strat_HealthController;
class Strat_Pickable;
class Strat_PlayerVehicle;
class UiRect;
struct Strat_DamageInstance;

class Strat_Player : public Component, public ILevelCharacter {
public:
    Ref<Strat_HealthController> MyHealthController; // required: its death ends the run
    float MoveSpeed = 5;                            // units per second
    Ref<Animator> TorsoAnimator;                    // required; its object is the torso that yaws
    Ref<Animator> LegsAnimator;                     // required
    Ref<Camera> MainCam;                            // may be empty: the scene's main camera
    // The character's own coin list, laid out at start (the carried money is the collector's
    // stack; this list is for coins placed on the character by design).
    Ref<SceneObject> CoinsPar;                  // parent of the listed coins
    std::vector<Ref<SceneObject>> CoinsObjects; // bottom first
    Vec3 CoinsDelta{0};                         // local offset from one listed coin to the next
    Ref<SceneObject> TransportPar;              // kept for the vehicles; nothing reads it
    Ref<NavAgent> NMA;                          // required
    // The pickable the character holds, or the vehicle it got into; written by pick and place.
    Ref<Strat_Pickable> CurrentPicked;
    // The carried units: how many of each kind (no entry for none), and the units themselves in
    // the order they were picked up.
    std::map<std::string, int> storedPickables;
    std::vector<Ref<Strat_Pickable>> pickedItems;
    Ref<SceneObject> RadiusDisplayObject; // the placement circle; may be empty
    Ref<UiRect> RadiusDisplayRadius;      // its width and height show a held turret's reach
    Ref<SceneObject> PlaceProbeObject;    // where a held turret would be put down
    Vec3 LastPlaceProbePoint{0};          // last placing point (world)
    // The vehicle being driven; set and cleared by the vehicle.
    Ref<Strat_PlayerVehicle> CurrentVehicle;
    Ref<Strat_BaseWeapon> PlayerWeapon;   // required: the character's gun
    Ref<SceneObject> Muzzle;              // where shots leave the gun
    Ref<Strat_TargetFinder> TargetFinder; // required: the enemies inside the detection box
    float ResetShootingOnNoTarget = 1;    // seconds the weapon stays ready after the last target
    float ShootingAngle = 90;             // degrees: half-angle of the cone targets are chosen in
    Ref<Strat_HealthController> CurrentTarget;
    float TargetDPS = 0; // damage per second the gun is tuned to when a leveling point is spent
    SoundsManager::EmitterPtr walkSound;         // the looping footsteps; may be empty
    Vec3 LastMoveVector{0};                      // this frame's move direction on foot, length 0..1
    bool Autoshoot = true;                       // false: aim only; firing is left to TryShoot callers
    Ref<BoxCollider> PlayerTargetfinderCollider; // the detection box; its width sets the range
    int MyGatherLevel = 0;                       // kept for the squad mode; nothing reads it
    std::vector<Ref<Renderer>> Renderers;        // what HideVisual switched off

    // What the character asks of parts of the game that are not its own. Each is empty until
    // its owner sets it; an empty one is skipped.
    struct Links {
        // The level's fail screen, shown once the world has frozen after the death.
        std::function<void()> showFailScreen;
        // The reach of the turret in the held pickable (BaseRadius, HeightToRadius); false when
        // the held pickable has no turret. When empty, the held pickable's own turret answers.
        std::function<bool(const Strat_Player&, float& baseRadius, float& heightToRadius)> heldTurretReach;
        // Puts the character in the driven vehicle's seat and hands it the move vector.
        std::function<void(Strat_Player&, Vec3 move)> driveVehicle;
    };
    static Links& LinksOf(World& world);

    // The one live character of the current world (or of the given one); null without one.
    static Strat_Player* Instance();
    static Strat_Player* Instance(World& world);

    void SetTargetfinderRadius(float sz);
    float GetTargetfinderRadius() const;
    void AddXP(int value);
    void LevelingPointSpent();
    void HideVisual();
    void ShowVisual();
    void OnDeath(const Strat_DamageInstance& DI);
    void RestartStage();
    void UpdateCoinStack();
    void InsertCoint(SceneObject* COIN);
    SceneObject* EjectCoin();
    // The nearest living, active entry within `cone` degrees of the character's forward.
    Strat_HealthController* NereastTarget(const TargetList& list, float cone) const;

    // For the level's HUD. Holding a pickable means driving (only a vehicle is ever held), so
    // this also holds before the vehicle has taken its seat.
    bool InVehicle() const override { return CurrentVehicle.object() || CurrentPicked.object(); }
    // The place button: out of the vehicle, at the placing point, facing forward.
    bool PlaceCurrentPicked() override;

    // The carried list. Place puts down the unit of that kind carried longest, 1.6 ahead.
    void AddPickable(Strat_Pickable& pickable);
    void Place(const std::string& pickableName);
    int CountOfPickable(const std::string& pickableName) const;
    std::vector<Ref<Strat_Pickable>> GetAllPickables() const;

    // The camera-relative move vector of the two axes, at most 1 long.
    Vec3 MoveVector(float vertical, float horizontal);

    void Reflect(Reflector& r) override;
    void OnStart() override;
    void OnTick() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    void AimAndFire(float dt);
    void PlacementCircle();
    void SetWalkVolume(bool moving);
    void StopListeningToPoints();
    // Listens for spent points on the current leveling record (again after a reset replaced it).
    void ListenToPoints();
    Routine DelayedRestart();

    [[maybe_unused]] int coins = 0; // nothing reads it
    float _resetShoot = 0;
    float _trgRst = 0;
    Vec3 startTorsoAngles{0};
    void ForgetCarried(size_t i);
    std::vector<std::string> pickedKinds_; // the kind of each pickedItems entry, read when it is gone
    float walkVolume_ = 1;                 // the footstep clip's own volume
    bool visualHidden = false;
    LevelingListener pointSpent_; // removed from the record it was added to
    Event<>::Id recordReplaced_ = 0;
};

} // namespace strat

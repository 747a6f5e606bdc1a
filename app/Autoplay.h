#pragma once
// A bot that plays as a player would: it looks at the world as a player looks at the screen and
// acts only through it, a thumb on the joystick and taps on the buttons a player would tap
// (BotHands). It accepts the consent, goes on from the win screen, restarts from the fail
// screen's checkpoint, and in a level gathers coins, buys what it can afford at the pay zones,
// starts the next region, fights with its enemies in front, and stands on the flag until it
// falls. It tells each change of plan with the game time, and gives up on a level after ten
// game minutes.
#include "app/BotHands.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace strat {
class FlagScript;
class PlayerTriggerStartWave;
class Region;
class Strat_Barracks;
class Strat_HealthController;
class Strat_MovingSoldier;
class Strat_PayZone;
class Strat_PickupButton;
class Strat_Player;
class Strat_PlayerVehicle;
class Strat_Res;
class UiButton;
} // namespace strat

namespace strat::app {

class Autoplay {
public:
    static constexpr double kGiveUpSeconds = 600;

    // Called once per frame, after the world's step.
    void Frame(World& world);
    // The bot gave up on a level: the run should end, and not as a success.
    bool gaveUp() const { return gaveUp_; }
    // Every level of the campaign was won and it came round to one again.
    bool done() const { return done_; }

private:
    struct Plan {
        std::string what; // told when it changes
        bool walk = false;
        Vec3 to{0};
        float strength = 1;
        float arrive = 0.6f; // stop within this flat distance
    };

    // The screens a player taps through; true when a tap was made.
    bool TapScreens(World& world);
    // Whether a button that calls "Type.Method" is on screen.
    bool OnScreen(World& world, std::string_view method);
    // Leveling points spent through the stats window; true when a tap was made.
    bool SpendPoints(World& world);
    // Placeholder levels end with their debug key.
    void DebugKey(World& world);
    // What to do now, from what is on the field.
    Plan Think(World& world, Strat_Player& player);
    bool Fight(World& world, Strat_Player& player, Plan& plan);
    bool Buy(World& world, Strat_Player& player, Plan& plan);
    // Whether soldiers or turrets of the player's hold the start mark (from units_).
    bool HeldByUnits() const;
    bool Advance(World& world, Plan& plan);
    // Soldiers left behind are carried to the next region and set down before it starts.
    bool Carry(World& world, Strat_Player& player, Plan& plan);
    // A vehicle near the way to a far goal is driven there.
    bool Drive(World& world, Strat_Player& player, Plan& plan);
    // A working vehicle within reach, not driven: null when there is none.
    Strat_PlayerVehicle* FreeVehicle(World& world, Vec3 at, float reach);
    // Walks to the vehicle and taps the pick-up button beside it.
    void Board(World& world, Strat_Player& player, Strat_PlayerVehicle& vehicle, Plan& plan);
    // Driving: the vehicle's guns fight on their own; it is driven at the nearest enemy.
    bool FightFromVehicle(World& world, Strat_PlayerVehicle& vehicle, Plan& plan);
    // The next region to take, and its start mark while it can still be started.
    Region* NextRegion(World& world) const;
    PlayerTriggerStartWave* StartMarkOf(World& world, Region* region) const;
    // The flat direction from a region's flag to its start mark (back toward the base).
    Vec3 BackFrom(World& world, Region* region, Vec3 mark);
    bool NearestCoin(World& world, Vec3 at, float reach, Vec3& where);
    // Steers toward the plan's point along the navigation mesh.
    void Act(World& world, Strat_Player& player);
    void Tell(World& world, const std::string& what, float health);

    BotHands hands_;
    double nextTap_ = 1.0;
    double nextThink_ = 0;
    double nextLook_ = 0; // unscaled time of the next look at the screens
    Plan plan_;
    std::string told_;
    std::vector<Vec3> corners_;
    size_t corner_ = 0;
    // Stuck: no progress toward the plan for a while sidesteps.
    Vec3 lastPos_{0};
    double lastProgress_ = 0;
    double sidestepUntil_ = 0;
    Vec3 sidestep_{0};
    bool sideLeft_ = false;
    Vec3 home_{0};          // where to hold and fall back to: the level's start, then the last start mark
    double quietSince_ = 0; // game time of the last enemy in reach
    bool homeSet_ = false;
    bool fallingBack_ = false;
    double keptOutSeconds_ = 0;  // spent keeping out of a boss's reach
    double awaitSeconds_ = 0;    // spent awaiting enemies at the start mark
    double fallbackSeconds_ = 0; // spent falling back while hurt; it stops after a while
    // The zone being paid into and since when.
    Ref<Strat_PayZone> paying_;
    double payingSince_ = 0;
    std::vector<Ref<Strat_PayZone>> bought_; // zones paid in full once (buildings, the plane)
    int trained_ = 0;                        // units bought at barracks in this level
    double nextPanelTap_ = 0;
    int upgrades_ = 0; // taps on the carried-units panel, spaced

    std::string scene_;
    double sceneSince_ = 0;
    bool gaveUp_ = false;
    bool done_ = false;
    std::set<std::string> won_; // levels won in this run
    // The debug key was pressed in scene_ on this frame; its result is reported once seen.
    int64_t winPressedFrame_ = -1;
    Key winKey_ = Key::N;
    bool winGaveUp_ = false; // the key did nothing in this scene: not pressed again
    std::vector<Strat_Res*> items_;
    std::vector<Strat_HealthController*> units_;
    std::vector<Strat_PayZone*> zones_;
    std::vector<Strat_Barracks*> barracks_;
    std::vector<Strat_PickupButton*> panelButtons_;
    std::vector<Strat_MovingSoldier*> soldiers_;
    std::vector<Strat_PlayerVehicle*> vehicles_;
    std::vector<UiButton*> buttons_;
    std::vector<FlagScript*> flags_;
    bool setDownLeft_ = false; // the set-down walk's next end
    static constexpr size_t kScreenCount = 3;
    double screenSince_[kScreenCount] = {-1, -1, -1}; // when each screen's button came up (unscaled), or -1
};

} // namespace strat::app

#include "app/Autoplay.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UiButton.h"
#include "game/combat/Strat_HealthController.h"
#include "game/economy/Strat_Barracks.h"
#include "game/economy/Strat_PayZone.h"
#include "game/economy/Strat_Res.h"
#include "game/economy/Strat_ResCollector.h"
#include "game/level/FlagScript.h"
#include "game/level/PlayerTriggerStartWave.h"
#include "game/level/Region.h"
#include "game/level/Strat_LevelManager.h"
#include "game/meta/DebugLevelWin.h"
#include "game/meta/GameSceneManager.h"
#include "game/meta/LevelingData.h"
#include "game/player/Strat_Pickable.h"
#include "game/player/Strat_PickupButton.h"
#include "game/player/Strat_Player.h"
#include "game/units/Strat_MovingSoldier.h"
#include "game/units/Strat_PlayerVehicle.h"
#include "game/units/Strat_SoldierTurret.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace strat::app {

namespace {

constexpr double kLookEvery = 0.1;        // unscaled seconds between looks at the screens
constexpr double kThinkEvery = 0.25;      // seconds between looks at the field
constexpr double kReadSeconds = 1.5;      // a screen is looked at this long before its button is tapped
constexpr float kCoinReach = 14;          // loose coins farther than this wait
constexpr float kFightReach = 16;         // enemies nearer than this are fought
constexpr float kShootRange = 6.5f;       // inside the sight box (8 each side): stand and shoot
constexpr float kFacingDeg = 35;          // an enemy this far off the facing is turned to first
constexpr int kMostTrained = 5;           // soldiers bought per level before other things
constexpr double kPayGiveUp = 12;         // seconds in a zone that takes nothing
constexpr float kBossReach = 19;          // bosses hit from this far
constexpr float kBossHealth = 180;        // more health than this: a boss, not closed on from afar
constexpr double kHoldSeconds = 25;       // quiet seconds held at a start mark before seeking the fight
constexpr float kVehicleStandOff = 7;     // a driven vehicle stops this short of its enemy
constexpr float kVehicleLeash = 15;       // and chases nothing farther than this from the start mark
constexpr double kVehicleBossWait = 2;    // seconds a boss is awaited before the vehicle charges it
constexpr float kFootLeash = 10;          // on foot, with soldiers at the mark, nothing farther
constexpr float kSetDownReach = 3.2f;     // carried units are set down this near the start mark
constexpr float kBehindMark = 3.5f;       // the character holds this far behind the mark
constexpr float kSetDownLine = 2.0f;      // units are set down on a line this far short of it,
constexpr float kSetDownHalfWidth = 2.5f; // as wide as this each side of the road

float Flat(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

Vec3 FlatDir(Vec3 from, Vec3 to) {
    Vec3 d = to - from;
    d.y = 0;
    const float l = glm::length(d);
    return l > 1e-4f ? d / l : Vec3(0);
}

// Whether the zone is a barracks' (each payment trains a unit), not a one-off building's.
bool TrainsUnits(const std::vector<Strat_Barracks*>& barracks, const Strat_PayZone& z) {
    return std::any_of(barracks.begin(), barracks.end(),
                       [&](Strat_Barracks* b) { return b->BuyZone.get() == &z; });
}

// What a zone buys, as its sign tells a player: the building it belongs to.
std::string ZoneName(const Strat_PayZone& z) {
    const SceneObject* owner = z.object().parent();
    return owner ? owner->name() : z.object().name();
}

bool ZoneOpen(const Strat_PayZone& z) {
    return z.activeAndEnabled() && z.FilledAction && z.FilledIn + z.Cache < z.Cost;
}

} // namespace

void Autoplay::Tell(World& world, const std::string& what, float health) {
    if (what == told_) return;
    told_ = what;
    log::Info("autoplay: t={:.1f}s {}: {} (health {:.0f}%)", world.time().time, scene_, what, health * 100);
}

bool Autoplay::SpendPoints(World& world) {
    // Points from leveling up go into health and damage in turn, through the stats window: open
    // it, one upgrade per tap, close it once nothing is left to spend.
    if (world.time().unscaledTime < nextTap_) return false;
    const char* upgrade = upgrades_ % 2 == 0 ? "StatsWindow.UpgradeHp" : "StatsWindow.UpgradeDmg";
    UiButton* tapped = nullptr;
    if (LevelingData::CurrentLevelingData(world).PointsFree > 0) {
        tapped = hands_.TapCalling(world, upgrade);
        if (tapped) ++upgrades_;
        if (!tapped) tapped = hands_.TapCalling(world, "StatsWindow.Open");
    } else {
        tapped = hands_.TapCalling(world, "StatsWindow.Close"); // only on screen while it is open
    }
    if (!tapped) return false;
    log::Info("autoplay: t={:.1f}s {}: pressed \"{}\"", world.time().time, scene_, tapped->object().name());
    nextTap_ = world.time().unscaledTime + 0.4;
    return true;
}

bool Autoplay::TapScreens(World& world) {
    if (world.time().unscaledTime < nextTap_) return false;
    static constexpr const char* kScreens[] = {"PrivacyWindow.AgreeClick",
                                               "Strat_LevelManager.WinScreenClickNext",
                                               "Strat_FailScreen.RestartCheckpoint"};
    static_assert(std::size(kScreens) == kScreenCount);
    for (size_t i = 0; i < std::size(kScreens); ++i) {
        const char* method = kScreens[i];
        // A screen is read before its button is tapped, as a player reads it.
        if (!OnScreen(world, method)) {
            screenSince_[i] = -1;
            continue;
        }
        const double now = world.time().unscaledTime;
        if (screenSince_[i] < 0) screenSince_[i] = now;
        if (now - screenSince_[i] < kReadSeconds) continue;
        UiButton* b = hands_.TapCalling(world, method);
        if (!b) continue;
        screenSince_[i] = -1;
        log::Info("autoplay: pressed \"{}\" ({}) on frame {}", b->object().name(), method,
                  world.time().frameCount);
        if (std::string_view(method) == "Strat_LevelManager.WinScreenClickNext" && won_.insert(scene_).second)
            log::Info("autoplay: won \"{}\" in {:.0f} game seconds", scene_, world.time().time - sceneSince_);
        nextTap_ = world.time().unscaledTime + 1.0;
        return true;
    }
    return false;
}

bool Autoplay::OnScreen(World& world, std::string_view method) {
    buttons_.clear();
    world.FindComponents(buttons_);
    Vec2 centre;
    for (UiButton* b : buttons_)
        for (const ActionCall& c : b->OnClick)
            if (c.Method == method && BotHands::Centre(*b, centre)) return true;
    return false;
}

void Autoplay::DebugKey(World& world) {
    if (winPressedFrame_ >= 0) {
        world.input().SetKey(winKey_, false); // a tap: released a frame later
        // Only what the key did is told: a level opened on its own (no loader) is not won.
        if (world.sceneLoadPending() || world.activeSceneName() != scene_) {
            log::Info("autoplay: won \"{}\" with the debug key", scene_);
            won_.insert(scene_);
            winPressedFrame_ = -1;
        } else if (world.time().frameCount > winPressedFrame_ + 2) {
            log::Info("autoplay: the debug key did not end \"{}\": no next scene was loaded", scene_);
            winGaveUp_ = true;
            winPressedFrame_ = -1;
        }
        return;
    }
    // Only placeholders, which have nothing to play: a real level (it has regions) is played.
    DebugLevelWin* win = world.FindComponent<DebugLevelWin>();
    if (!win || !win->started() || winGaveUp_ || world.sceneLoadPending()) return;
    if (world.FindComponent<GameSceneManager>()) return;
    if (world.time().unscaledTime - sceneSince_ > 3.0) {
        winKey_ = win->WinKey;
        world.input().SetKey(winKey_, true);
        winPressedFrame_ = world.time().frameCount;
    }
}

bool Autoplay::NearestCoin(World& world, Vec3 at, float reach, Vec3& where) {
    items_.clear();
    world.FindComponents(items_);
    float best = reach;
    bool found = false;
    for (Strat_Res* r : items_) {
        if (!r->activeAndEnabled() || r->picked || r->MagnetTo) continue;
        const float d = Flat(at, r->object().position());
        if (d < best) {
            best = d;
            where = r->object().position();
            found = true;
        }
    }
    return found;
}

bool Autoplay::Fight(World& world, Strat_Player& player, Plan& plan) {
    const Vec3 at = player.object().position();
    units_.clear();
    world.FindComponents(units_);
    // The nearest ordinary enemy, and the nearest boss within its long reach.
    const Strat_HealthController* nearest = nullptr;
    const Strat_HealthController* boss = nullptr;
    float best = kFightReach, bossAt = kBossReach;
    for (const Strat_HealthController* hc : units_) {
        if (hc->Team == 0 || !Strat_SoldierTurret::Engageable(hc)) continue;
        const float d = Flat(at, hc->object().position());
        if (hc->MaxHealth > kBossHealth) {
            if (d < bossAt) {
                bossAt = d;
                boss = hc;
            }
        } else if (d < best) {
            best = d;
            nearest = hc;
        }
    }
    if (!boss) keptOutSeconds_ = 0; // the next boss is kept out of reach again
    if (!nearest && !boss) return false;
    quietSince_ = world.time().time;
    const auto* self = player.GetComponent<Strat_HealthController>();
    const float health = self ? self->PercentHealth() : 1;
    if (health >= 0.5f) {
        fallbackSeconds_ = 0;
        fallingBack_ = false;
    }
    // Hurt: back to the soldiers and turrets, all the way (what follows that close is fought);
    // not for ever: what does not come has to be fetched.
    const float closest = std::min(nearest ? best : 1e9f, boss ? bossAt : 1e9f);
    if (health < 0.3f && fallbackSeconds_ < 20 && closest > 4) fallingBack_ = true;
    if (fallingBack_ && (Flat(at, home_) < 2 || fallbackSeconds_ >= 20 || closest <= 4)) fallingBack_ = false;
    if (fallingBack_) {
        fallbackSeconds_ += kThinkEvery;
        plan.what = "falling back, hurt";
        plan.walk = true;
        plan.to = home_;
        return true;
    }
    // Hurt and back: hold there and shoot what comes into range, chasing nothing.
    if (health < 0.3f && Flat(at, home_) < 3 && fallbackSeconds_ < 20 && closest > kShootRange) {
        fallbackSeconds_ += kThinkEvery;
        plan.what = "holding, hurt";
        return true;
    }
    // A boss outranges the character: ordinary enemies are fought first, where they are; a boss
    // is left to come into the soldiers' fire, out of its reach, and gone at only when it will
    // not come.
    if (!nearest && boss && bossAt > kShootRange && keptOutSeconds_ < 25) {
        keptOutSeconds_ += kThinkEvery; // a boss that never comes is gone at in the end
        const Vec3 b = boss->object().position();
        Vec3 away = FlatDir(b, at);
        if (glm::length(away) < 0.5f) away = FlatDir(b, home_);
        plan.what = "keeping out of reach of " + boss->object().name();
        plan.walk = bossAt < kBossReach - 0.5f;
        plan.to = b + away * kBossReach;
        plan.arrive = 1.0f;
        return true;
    }
    if (!nearest || (boss && bossAt <= kShootRange && bossAt < best)) {
        nearest = boss;
        best = bossAt;
    }
    const Vec3 enemy = nearest->object().position();
    // Waves walk up to the start mark: with the soldiers there they are awaited, not met alone
    // half-way; what keeps away is gone at in the end.
    if (best > kShootRange && Flat(enemy, home_) > kFootLeash && awaitSeconds_ < 20 && HeldByUnits()) {
        awaitSeconds_ += kThinkEvery;
        plan.what = "awaiting " + nearest->object().name() + " with the soldiers";
        plan.walk = true;
        if (Flat(at, home_) > 1.5f) {
            plan.to = home_;
            plan.arrive = 1.0f;
        } else {
            plan.to = at + FlatDir(at, enemy) * 2.0f; // face it, barely moving
            plan.strength = 0.3f;
            plan.arrive = 0.1f;
            const Vec3 fwd = FlatDir(Vec3(0), player.object().forward());
            if (glm::dot(fwd, FlatDir(at, enemy)) > std::cos(glm::radians(kFacingDeg))) plan.walk = false;
        }
        return true;
    }
    if (Flat(enemy, home_) <= kFootLeash) awaitSeconds_ = 0;
    if (best > kShootRange) {
        plan.what = "closing on " + nearest->object().name();
        plan.walk = true;
        plan.to = enemy;
        plan.arrive = kShootRange - 1;
        return true;
    }
    // In range: face it (the gun fires at what is in front) and stand.
    const Vec3 fwd = FlatDir(Vec3(0), player.object().forward());
    const float off = glm::degrees(std::acos(std::clamp(glm::dot(fwd, FlatDir(at, enemy)), -1.0f, 1.0f)));
    plan.what = "fighting " + nearest->object().name();
    if (off > kFacingDeg) {
        plan.walk = true;
        plan.to = at + FlatDir(at, enemy) * 2.0f;
        plan.strength = 0.3f;
        plan.arrive = 0.1f;
    }
    return true;
}

bool Autoplay::HeldByUnits() const {
    // Two or more of the player's units stand by the start mark.
    int near = 0;
    for (const Strat_HealthController* hc : units_)
        if (hc->Team == 0 && hc->Alive && !hc->GetComponent<Strat_Player>() &&
            Flat(hc->object().position(), home_) < 7 && ++near >= 2)
            return true;
    return false;
}

bool Autoplay::Buy(World& world, Strat_Player& player, Plan& plan) {
    barracks_.clear();
    world.FindComponents(barracks_);
    const auto* stack = player.GetComponent<Strat_ResCollector>();
    if (!stack) return false;
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world); m && m->DisablePlacing) return false;
    const int coins = stack->ResCount(Strat_ResEnum::gold);
    const Vec3 at = player.object().position();
    // Still paying: stay while the zone takes coins.
    if (Strat_PayZone* z = paying_.get()) {
        const bool taking = ZoneOpen(*z) && coins > 0 && world.time().time - payingSince_ < kPayGiveUp;
        if (taking || z->Cache > 0) {
            plan.what = "paying at " + ZoneName(*z);
            plan.walk = true;
            plan.to = z->object().position();
            plan.arrive = 0.9f; // inside the mark; its middle may be out of reach
            return true;
        }
        if (!ZoneOpen(*z) || z->FilledIn >= z->Cost) {
            if (TrainsUnits(barracks_, *z))
                ++trained_;
            else
                bought_.emplace_back(z);
        }
        paying_ = {};
    }
    zones_.clear();
    world.FindComponents(zones_);
    Strat_PayZone* best = nullptr;
    float bestScore = 1e9f;
    for (Strat_PayZone* z : zones_) {
        if (!ZoneOpen(*z) || z->ResType != Strat_ResEnum::gold) continue;
        const int need = z->Cost - z->FilledIn + z->Cache;
        if (coins < need) continue;
        const bool isBarracks = TrainsUnits(barracks_, *z);
        if (isBarracks && trained_ >= kMostTrained) continue;
        if (!isBarracks && std::find(bought_.begin(), bought_.end(), Ref<Strat_PayZone>(z)) != bought_.end())
            continue;
        const float d = Flat(at, z->object().position());
        if (d > 45) continue;
        const float score = d - (isBarracks ? 10.0f : 0.0f); // soldiers first
        if (score < bestScore) {
            bestScore = score;
            best = z;
        }
    }
    if (!best) return false;
    paying_ = best;
    payingSince_ = world.time().time;
    plan.what = "buying at " + ZoneName(*best);
    plan.walk = true;
    plan.to = best->object().position();
    plan.arrive = 0.9f;
    return true;
}

Region* Autoplay::NextRegion(World& world) const {
    GameSceneManager* gsm = world.FindComponent<GameSceneManager>();
    if (!gsm) return nullptr;
    for (const Ref<Region>& r : gsm->Regions)
        if (r && !r->captured()) return r.get();
    return nullptr;
}

PlayerTriggerStartWave* Autoplay::StartMarkOf(World& world, Region* region) const {
    if (!region) return nullptr;
    std::vector<PlayerTriggerStartWave*> starts;
    world.FindComponents(starts);
    for (PlayerTriggerStartWave* s : starts)
        if (s->activeAndEnabled() && (s->MyRegion.get() == region || (!s->MyRegion && s->Cutscene))) return s;
    return nullptr;
}

Vec3 Autoplay::BackFrom(World& world, Region* region, Vec3 mark) {
    // From the region's flag toward its start mark: the way back to the base.
    flags_.clear();
    world.FindComponents(flags_);
    for (FlagScript* f : flags_)
        if (f->MyRegion.get() == region) return FlatDir(f->object().position(), mark);
    return Vec3(0, 0, -1);
}

bool Autoplay::Carry(World& world, Strat_Player& player, Plan& plan) {
    Region* region = NextRegion(world);
    PlayerTriggerStartWave* start = StartMarkOf(world, region);
    if (!start) return false; // carried units are set down before a fight, not in one
    const Vec3 at = player.object().position();
    const Vec3 mark = start->object().position();
    const int carried = int(player.GetAllPickables().size());
    // Near the next start mark with soldiers on board: set them down, one tap at a time.
    if (carried > 0 && Flat(at, mark) < kSetDownReach) {
        plan.what = "setting down the carried units";
        // Walking slowly to and fro across the road just short of the mark, so that the units
        // stand in a line across the way the enemy comes, not in one heap.
        const Vec3 back = BackFrom(world, region, mark);
        const Vec3 side(-back.z, 0, back.x);
        plan.walk = true;
        plan.strength = 0.35f;
        plan.arrive = 0.3f;
        plan.to = mark + back * kSetDownLine + side * (setDownLeft_ ? -kSetDownHalfWidth : kSetDownHalfWidth);
        if (Flat(at, plan.to) < 0.5f) setDownLeft_ = !setDownLeft_;
        if (world.time().time >= nextPanelTap_) {
            panelButtons_.clear();
            world.FindComponents(panelButtons_);
            for (Strat_PickupButton* b : panelButtons_) {
                UiButton* button = b->GetComponent<UiButton>();
                if (b->disabled || !button || !hands_.Tap(world, *button)) continue;
                nextPanelTap_ = world.time().time + 0.6;
                break;
            }
        }
        return true;
    }
    // Soldiers standing far behind the next fight: fetch one.
    soldiers_.clear();
    world.FindComponents(soldiers_);
    const Strat_MovingSoldier* best = nullptr;
    float bestD = 30;
    for (const Strat_MovingSoldier* m : soldiers_) {
        const Strat_Pickable* p = m->GetComponent<Strat_Pickable>();
        const Strat_HealthController* hc = m->Owner.get();
        if (!p || p->Picked || p->isVehicle || !hc || !hc->Alive || m->MovingAlongPath) continue;
        if (Flat(m->object().position(), mark) < 12) continue; // close enough to the fight
        const float d = Flat(at, m->object().position());
        if (d < bestD) {
            bestD = d;
            best = m;
        }
    }
    if (!best || carried >= 8) return false;
    Strat_LevelManager* m = Strat_LevelManager::Instance(world);
    if (Strat_PlayerVehicle* v = player.CurrentVehicle.get()) {
        // Units are picked up on foot: out of the vehicle first.
        plan.what = "getting out of " + v->object().name() + " to fetch " + best->object().name();
        if (UiButton* b = m ? m->PlaceButton.get() : nullptr; b && b->activeAndEnabled())
            hands_.Tap(world, *b);
        return true;
    }
    plan.what = "fetching " + best->object().name() + " to carry";
    plan.walk = true;
    plan.to = best->object().position();
    plan.arrive = 0.8f;
    // Touching it makes it the candidate (it shows outlined) and the pick-up button shows; a
    // vehicle just left may still be the candidate, and is not boarded again.
    const auto* outlined = m ? dynamic_cast<const Strat_Pickable*>(m->LastPickable()) : nullptr;
    if (outlined && outlined->isVehicle) {
        // Past the soldier, away from the vehicle, until the vehicle is out of reach.
        const Vec3 soldier = best->object().position();
        plan.to = soldier + FlatDir(outlined->object().position(), soldier) * 1.5f;
        plan.arrive = 0.3f;
    }
    if (UiButton* b = m ? m->PickupButton.get() : nullptr;
        b && b->activeAndEnabled() && bestD < 2.5f && outlined && !outlined->isVehicle)
        hands_.Tap(world, *b);
    return true;
}

Strat_PlayerVehicle* Autoplay::FreeVehicle(World& world, Vec3 at, float reach) {
    vehicles_.clear();
    world.FindComponents(vehicles_);
    Strat_PlayerVehicle* best = nullptr;
    for (Strat_PlayerVehicle* v : vehicles_) {
        const Strat_HealthController* hc = v->Owner.get();
        // A wreck-to-be is not worth the walk.
        if (!v->activeAndEnabled() || v->Driven || !hc || !hc->Alive || hc->PercentHealth() < 0.25f) continue;
        const float d = Flat(at, v->object().position());
        if (d < reach) {
            reach = d;
            best = v;
        }
    }
    return best;
}

void Autoplay::Board(World& world, Strat_Player& player, Strat_PlayerVehicle& vehicle, Plan& plan) {
    const Vec3 car = vehicle.object().position();
    plan.what = "getting into " + vehicle.object().name();
    plan.walk = true;
    plan.to = car;
    plan.arrive = 1.0f;
    if (Strat_LevelManager* m = Strat_LevelManager::Instance(world);
        m && Flat(player.object().position(), car) < 4)
        if (UiButton* b = m->PickupButton.get(); b && b->activeAndEnabled()) hands_.Tap(world, *b);
}

bool Autoplay::FightFromVehicle(World& world, Strat_PlayerVehicle& vehicle, Plan& plan) {
    const Vec3 at = vehicle.object().position();
    units_.clear();
    world.FindComponents(units_);
    const Strat_HealthController* nearest = nullptr;
    float best = kFightReach + 4;
    for (const Strat_HealthController* hc : units_) {
        if (hc->Team == 0 || !Strat_SoldierTurret::Engageable(hc)) continue;
        const float d = Flat(at, hc->object().position());
        if (d < best) {
            best = d;
            nearest = hc;
        }
    }
    if (!nearest) return false;
    quietSince_ = world.time().time;
    // Leashed to the soldiers at the start mark: what stays away is shot at from there, not
    // chased into its camp, where the next wave and the boss come out.
    // A boss is awaited with the soldiers for a moment, then charged: both guns on it at close range.
    const bool waitForBoss = nearest->MaxHealth > kBossHealth && keptOutSeconds_ < kVehicleBossWait;
    if (nearest->MaxHealth <= kBossHealth) keptOutSeconds_ = 0;
    if (waitForBoss) keptOutSeconds_ += kThinkEvery;
    if (waitForBoss || Flat(nearest->object().position(), home_) > kVehicleLeash) {
        plan.what = "holding with " + vehicle.object().name() + " for " + nearest->object().name();
        plan.walk = true;
        plan.to = home_;
        plan.arrive = 2;
        return true;
    }
    plan.what = "fighting " + nearest->object().name() + " from " + vehicle.object().name();
    // Stopped short of it, so the mounted guns turn onto it and fire.
    plan.walk = best > kVehicleStandOff;
    plan.to = nearest->object().position();
    plan.arrive = kVehicleStandOff;
    return true;
}

bool Autoplay::Drive(World& world, Strat_Player& player, Plan& plan) {
    if (plan.what.empty() || !plan.walk) return false;
    if (Strat_PlayerVehicle* v = player.CurrentVehicle.get()) {
        // Driving: on to the goal. Start marks and flags count a driver too, so it stays in.
        plan.what += " (driving " + v->object().name() + ")";
        plan.arrive = std::max(plan.arrive, 1.0f);
        return true;
    }
    // On foot: a vehicle near by is the better way to the front.
    const Vec3 at = player.object().position();
    Strat_PlayerVehicle* v = FreeVehicle(world, at, 20);
    if (v && Flat(v->object().position(), plan.to) > Flat(at, plan.to) + 8) v = nullptr;
    // Before a region is started, one left farther back is fetched too: it is worth the walk.
    if (!v && plan.what.rfind("starting region", 0) == 0) v = FreeVehicle(world, at, 70);
    if (!v) return false;
    Board(world, player, *v, plan);
    return true;
}

bool Autoplay::Advance(World& world, Plan& plan) {
    Region* region = NextRegion(world);
    if (!region) return false;
    if (PlayerTriggerStartWave* s = StartMarkOf(world, region)) {
        plan.what = "starting region " + std::to_string(region->RegionID);
        plan.walk = true;
        plan.to = s->object().position();
        plan.arrive = 0.4f;
        // The fight comes to the soldiers set down here: just behind them is where to hold and
        // fall back to, so that what comes meets them first.
        home_ = plan.to + BackFrom(world, region, plan.to) * kBehindMark;
        quietSince_ = world.time().time;
        return true;
    }
    std::vector<FlagScript*> flags;
    world.FindComponents(flags);
    FlagScript* flag = nullptr;
    for (FlagScript* f : flags)
        if (f->MyRegion.get() == region) flag = f;
    if (!flag) return false;
    const Collider* volume = region->FlagTriggerCollider.get();
    if (volume && volume->enabled()) {
        plan.what = "lowering the flag of region " + std::to_string(region->RegionID);
        plan.walk = true;
        plan.to = flag->object().position();
        plan.arrive = 0.8f;
        return true;
    }
    // The fight is on and nobody is in sight: hold with the soldiers for a while, since guards
    // and waves walk toward the base; then go and find what stays away, at the camp.
    if (world.time().time - quietSince_ < kHoldSeconds) {
        plan.what = "holding for the fight of region " + std::to_string(region->RegionID);
        plan.walk = true;
        plan.to = home_;
        plan.arrive = 1.5f;
        return true;
    }
    plan.what = "looking for the fight of region " + std::to_string(region->RegionID);
    plan.walk = true;
    plan.to = flag->object().position();
    plan.arrive = 6;
    return true;
}

Autoplay::Plan Autoplay::Think(World& world, Strat_Player& player) {
    Plan plan;
    const Vec3 at = player.object().position();
    // A flag that can be lowered comes first: the character shoots from it at what comes, and
    // the capture is the checkpoint.
    if (Region* region = NextRegion(world))
        if (const Collider* volume = region->FlagTriggerCollider.get(); volume && volume->enabled())
            if (Advance(world, plan)) return plan;
    if (Strat_PlayerVehicle* v = player.CurrentVehicle.get()) {
        if (FightFromVehicle(world, *v, plan)) return plan;
    } else if (Fight(world, player, plan)) {
        // A fight is better had from a vehicle standing by, when not already at close range.
        if (Strat_PlayerVehicle* car = FreeVehicle(world, at, 10); car && plan.what.rfind("closing", 0) == 0)
            Board(world, player, *car, plan);
        return plan;
    }
    Vec3 coin;
    if (NearestCoin(world, at, kCoinReach, coin)) {
        plan.what = "picking up coins";
        plan.walk = true;
        plan.to = coin;
        plan.arrive = 0.5f;
        return plan;
    }
    if (Buy(world, player, plan)) return plan;
    if (Carry(world, player, plan)) return plan;
    if (Advance(world, plan)) {
        Drive(world, player, plan);
        return plan;
    }
    if (NearestCoin(world, at, 60, coin)) {
        plan.what = "fetching coins";
        plan.walk = true;
        plan.to = coin;
        plan.arrive = 0.5f;
        return plan;
    }
    plan.what = "waiting";
    return plan;
}

void Autoplay::Act(World& world, Strat_Player& player) {
    const Vec3 at = player.object().position();
    const double now = world.time().time;
    if (!plan_.walk || Flat(at, plan_.to) <= plan_.arrive) {
        hands_.Stop(world);
        lastProgress_ = now;
        lastPos_ = at;
        return;
    }
    if (Flat(at, lastPos_) > 0.5f) {
        lastPos_ = at;
        lastProgress_ = now;
    } else if (now - lastProgress_ > 2.5 && now > sidestepUntil_) {
        // Blocked: a step to one side, then the plan again.
        const Vec3 d = FlatDir(at, plan_.to);
        // Alternating sides; the world's random source is the game's, not the bot's (a replay
        // runs without the bot and must draw the same numbers).
        sideLeft_ = !sideLeft_;
        sidestep_ = Vec3(-d.z, 0, d.x) * (sideLeft_ ? 1.0f : -1.0f);
        sidestepUntil_ = now + 0.8;
        lastProgress_ = now;
    }
    if (now < sidestepUntil_) {
        hands_.Walk(world, sidestep_);
        return;
    }
    // Along the mesh: the next corner of the path that is not already reached.
    Vec3 target = plan_.to;
    while (corner_ < corners_.size() && Flat(at, corners_[corner_]) < 0.7f) ++corner_;
    if (corner_ < corners_.size()) target = corners_[corner_];
    hands_.Walk(world, target - at, plan_.strength);
}

void Autoplay::Frame(World& world) {
    hands_.BeginFrame(world);
    DebugKey(world);
    if (world.activeSceneName() != scene_) {
        scene_ = world.activeSceneName();
        // The campaign starts over after its last level: one round of it is a whole run.
        if (won_.count(scene_) && !done_) {
            log::Info("autoplay: the campaign is back at \"{}\": the run is over", scene_);
            done_ = true;
        }
        sceneSince_ = world.time().time;
        winGaveUp_ = false;
        plan_ = {};
        told_.clear();
        paying_ = {};
        bought_.clear();
        trained_ = 0;
        homeSet_ = false;
    }
    if (world.sceneLoadPending()) {
        hands_.Stop(world);
        return;
    }
    // The screen is looked over ten times a second, as often as a player's taps could follow.
    const bool look = world.time().unscaledTime >= nextLook_;
    if (look) nextLook_ = world.time().unscaledTime + kLookEvery;
    if (look && TapScreens(world)) {
        hands_.Stop(world);
        return;
    }
    Strat_Player* player = Strat_Player::Instance(world);
    auto* health = player ? player->GetComponent<Strat_HealthController>() : nullptr;
    if (!player || !health || !health->Alive || world.time().timeScale == 0) {
        hands_.Stop(world);
        return;
    }
    if (!homeSet_) {
        home_ = player->object().position();
        homeSet_ = true;
    }
    if (!gaveUp_ && world.time().time - sceneSince_ > kGiveUpSeconds &&
        world.FindComponent<GameSceneManager>()) {
        log::Error("autoplay: gave up on \"{}\" after {:.0f} game seconds", scene_, kGiveUpSeconds);
        gaveUp_ = true;
    }
    if (look && world.time().time - quietSince_ > 1 && SpendPoints(world)) {
        hands_.Stop(world);
        return;
    }
    if (world.time().time >= nextThink_) {
        nextThink_ = world.time().time + kThinkEvery;
        const Vec3 before = plan_.to;
        plan_ = Think(world, *player);
        Tell(world, plan_.what, health->PercentHealth());
        if (plan_.walk && (corners_.empty() || Flat(before, plan_.to) > 0.5f || corner_ >= corners_.size())) {
            corners_.clear();
            corner_ = 0;
            world.System<NavMeshSystem>().CalculatePath(player->object().position(), plan_.to, corners_);
        }
    }
    Act(world, *player);
}

} // namespace strat::app

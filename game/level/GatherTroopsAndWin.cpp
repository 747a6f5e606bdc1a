/*
 * Winds up a won level in two stages. At start it picks up the soldiers still standing in the
 * level; after that each tick blocks placing and advances two timers, one for the win screen and
 * one for the scene change. The scene change ends the ticking by disabling the component.
 */
#include "game/level/GatherTroopsAndWin.h"

#include "game/level/Strat_LevelManager.h"
#include "game/meta/GameSceneManager.h"
#include "game/meta/MetaServices.h"
#include "game/meta/ScenesLoader.h"
#include "game/player/Strat_Pickable.h"
#include "game/units/Strat_MovingSoldier.h"

#include <vector>

namespace strat {

STRAT_REGISTER_COMPONENT(GatherTroopsAndWin)

void GatherTroopsAndWin::Reflect(Reflector& r) {
    r("WinScreenDelay", WinScreenDelay)("SceneChangeDelay", SceneChangeDelay)("AutoChangeScene",
                                                                              AutoChangeScene);
}

void GatherTroopsAndWin::OnStart() {
    // Gathered first, picked after: a pick-up changes the scene the search walks.
    std::vector<Strat_MovingSoldier*> soldiers;
    world().FindComponents(soldiers);
    std::vector<Ref<Strat_Pickable>> picks;
    for (Strat_MovingSoldier* s : soldiers)
        if (Strat_Pickable* p = s->object().GetComponent<Strat_Pickable>(); p && !p->Picked && !p->isVehicle)
            picks.emplace_back(p);
    // Picked is tested again because an earlier pick-up in this loop may have affected a later
    // entry.
    for (const Ref<Strat_Pickable>& p : picks)
        if (Strat_Pickable* pick = p.get(); pick && !pick->Picked) pick->Pickup();
}

void GatherTroopsAndWin::OnTick() {
    const float dt = world().time().deltaTime;
    Strat_LevelManager* manager = Strat_LevelManager::Instance(world());
    if (manager) manager->DisablePlacing = true;
    // Both timers count from the same moment, not one after the other: with delays of 2 and 5 the
    // screen shows at 2 seconds and the scene changes at 5, not 7.
    scrTmr += dt;
    chngTmr += dt;
    if (scrTmr >= WinScreenDelay && manager)
        if (SceneObject* screen = manager->WinScreen.get(); screen && !screen->activeSelf())
            screen->SetActive(true);
    if (chngTmr >= SceneChangeDelay && AutoChangeScene) {
        // Through the level manager when there is one: the Next button may have left already.
        if (manager) {
            manager->FinishLevelAndAdvance();
        } else {
            // The carried soldiers are saved before the finished scene is registered and the next
            // one opened.
            if (GameSceneManager* scenes = GameSceneManager::Instance()) scenes->SaveBoxedSoldiers();
            if (ScenesLoader* loader = MetaServices::Of(world()).scenesLoader) {
                loader->RegisterFinishScene();
                loader->NextScene();
            }
        }
        // Keeps the advance from being requested again on the next tick. With AutoChangeScene off
        // this is not reached and placing stays blocked.
        SetEnabled(false);
    }
}

} // namespace strat

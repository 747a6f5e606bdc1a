#include "game/meta/UI_GlobalCanvas.h"

#include "engine/core/Action.h"
#include "engine/platform/App.h"
#include "game/core/SoundsManager.h"
#include "game/meta/PlayerData.h"
#include "game/meta/ScenesLoader.h"

namespace strat {

STRAT_REGISTER_COMPONENT(UI_GlobalCanvas)
STRAT_REGISTER_COMPONENT(PrivacyWindow)
STRAT_REGISTER_ACTION(PrivacyWindow, AgreeClick)
STRAT_REGISTER_COMPONENT(PrivacyPolicy)
STRAT_REGISTER_ACTION(PrivacyPolicy, OnPrivacyPolicy)
STRAT_REGISTER_ACTION(PrivacyPolicy, OnTermsOfUse)
STRAT_REGISTER_ACTION(PrivacyPolicy, OnAgreePrivacyPolicy)
STRAT_REGISTER_ACTION(PrivacyPolicy, CloseWindow)

UI_GlobalCanvas* UI_GlobalCanvas::Instance() {
    if (UI_GlobalCanvas* c = _instance.get()) return c;
    if (World* w = World::Current()) _instance = w->FindComponent<UI_GlobalCanvas>();
    return _instance.get();
}

void UI_GlobalCanvas::OnStart() {
    _instance = this;
    if (PlayerData::CurrentData()->PrivacyAgreed == 0 && PrivacyAgreement) PrivacyAgreement->SetActive(true);
}

void PrivacyWindow::AgreeClick() {
    SoundsManager::CreateSoundOnCamera("fx:buttonClick", 1, true);
    PlayerData* d = PlayerData::CurrentData();
    d->PrivacyAgreed = 1;
    d->SaveData();
    object().SetActive(false);
    if (ScenesLoader* loader = ScenesLoader::Instance())
        loader->LoadLevel(loader->CurrentMission(), loader->CurrentLevel());
}

void PrivacyPolicy::OnPrivacyPolicy() { world().app().OpenLink(privacy_policy_url); }
void PrivacyPolicy::OnTermsOfUse() { world().app().OpenLink(terms_of_use_url); }
void PrivacyPolicy::OnAgreePrivacyPolicy() { object().SetActive(false); }
void PrivacyPolicy::CloseWindow() { world().app().Quit(); }

} // namespace strat

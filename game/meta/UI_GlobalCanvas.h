#pragma once
// The canvas every scene can reach: the loading screen and the consent window, plus the two
// components of the consent window.
#include "engine/core/World.h"

#include <string>

namespace strat {

class UI_GlobalCanvas : public Component {
public:
    Ref<SceneObject> LoadingScreen;    // shown while a scene loads
    Ref<SceneObject> PrivacyAgreement; // the consent window
    // Shown when a level cannot be opened; its first text below it gets the reason. May be
    // empty (the reason is still logged).
    Ref<SceneObject> LoadFailedMessage;

    // The cached canvas, or the one live canvas of the loaded scenes.
    static UI_GlobalCanvas* Instance();
    static UI_GlobalCanvas* Instance(World& world);

    void Reflect(Reflector& r) override {
        r("LoadingScreen", LoadingScreen)("PrivacyAgreement", PrivacyAgreement);
        r("LoadFailedMessage", LoadFailedMessage);
    }
    void OnStart() override;

    void ShowLoadFailed(const std::string& text);
    void HideLoadFailed();
};

class PrivacyWindow : public Component {
public:
    void AgreeClick();
};

class PrivacyPolicy : public Component {
public:
    std::string privacy_policy_url;
    std::string terms_of_use_url;
    void Reflect(Reflector& r) override {
        r("privacy_policy_url", privacy_policy_url)("terms_of_use_url", terms_of_use_url);
    }
    void OnPrivacyPolicy();
    void OnTermsOfUse();
    void OnAgreePrivacyPolicy();
    void CloseWindow();
};

} // namespace strat

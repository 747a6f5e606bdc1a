#pragma once
// Keeps the animation assets (controllers and clips from content/anim, loaded by name on first
// use and shared) and evaluates every live Animator once a frame in the tick phase, after the
// frame ticks and navigation. No allocation per frame once the animators are bound.
#include "engine/anim/AnimatorController.h"
#include "engine/core/World.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace strat {

class Animator;

class AnimationSystem final : public WorldSystem {
public:
    // The asset of that name, or null with its faults appended (only the first time for a
    // broken one; later calls return null quietly).
    std::shared_ptr<const AnimatorController> Controller(std::string_view name,
                                                         std::vector<LoadError>& errors);
    std::shared_ptr<const AnimationClip> Clip(std::string_view name, std::vector<LoadError>& errors);
    // Controller by name with faults logged (run-time use).
    std::shared_ptr<const AnimatorController> Controller(std::string_view name);
    // Assets built in code (tests, generated content), used before content files of that name.
    bool AddClip(const std::string& name, const Json& json, std::vector<LoadError>& errors);
    bool AddController(const std::string& name, const Json& json, std::vector<LoadError>& errors);
    // Loads every controller and clip under content/anim and returns every fault.
    std::vector<LoadError> CheckAll();

    void OnUpdate(float dt) override;
    int order() const override { return 50; } // after navigation has moved the agents
    size_t animatorCount() const { return live_; }

    void Register(Animator& a);
    void Unregister(Animator& a);

private:
    template <class T>
    struct Entry {
        std::shared_ptr<const T> asset;
        bool failed = false;
    };
    std::map<std::string, Entry<AnimatorController>, std::less<>> controllers_;
    std::map<std::string, Entry<AnimationClip>, std::less<>> clips_;
    std::vector<Animator*> animators_; // null holes while evaluating
    size_t live_ = 0;
    bool evaluating_ = false;
    bool holes_ = false;
};

} // namespace strat

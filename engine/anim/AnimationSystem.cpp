/*
 * Loads animation assets by name into two caches and steps the registered animators each frame. A
 * name gets its cache entry before its file is read, so a failed load is remembered as null and
 * not tried again. Controllers are handed a lookup into the clip cache, which lets them share
 * clips. Animators may register or unregister while a pass is running: new ones go on the end and
 * wait, and removed ones leave a null that is closed up afterwards.
 */
#include "engine/anim/AnimationSystem.h"

#include "engine/anim/Animator.h"
#include "engine/core/Content.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace strat {

namespace {
// A controller file has "layers"; anything else under anim/ is read as a clip.
bool IsControllerFile(const Json& j) { return j.is_object() && j.contains("layers"); }

LoadError FileError(const std::string& file, std::string message) {
    LoadError e;
    e.file = file;
    e.message = std::move(message);
    return e;
}
} // namespace

std::shared_ptr<const AnimationClip> AnimationSystem::Clip(std::string_view name,
                                                           std::vector<LoadError>& errors) {
    // A failed entry is found here too and gives null without adding errors again.
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.asset;
    // References into a std::map survive later insertions, so entry stays valid through the load.
    auto& entry = clips_[std::string(name)];
    std::string file;
    auto json = world().content().ReadAnimFile(name, errors, &file);
    if (!json) {
        entry.failed = true;
        return nullptr;
    }
    if (IsControllerFile(*json)) {
        errors.push_back(FileError(file, "is a controller, not a clip"));
        entry.failed = true;
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>();
    if (!AnimationClip::Parse(*json, std::string(name), file, *clip, errors)) {
        entry.failed = true;
        return nullptr;
    }
    entry.asset = std::move(clip);
    return entry.asset;
}

std::shared_ptr<const AnimatorController> AnimationSystem::Controller(std::string_view name,
                                                                      std::vector<LoadError>& errors) {
    if (auto it = controllers_.find(name); it != controllers_.end()) return it->second.asset;
    auto& entry = controllers_[std::string(name)];
    std::string file;
    auto json = world().content().ReadAnimFile(name, errors, &file);
    if (!json) {
        entry.failed = true;
        return nullptr;
    }
    if (!IsControllerFile(*json)) {
        errors.push_back(FileError(file, "is not a controller (it has no \"layers\")"));
        entry.failed = true;
        return nullptr;
    }
    auto ctrl = std::make_shared<AnimatorController>();
    // Clips asked for during the parse land in clips_ with their faults in the same error list,
    // and a second controller using them gets the cached copy.
    auto lookup = [this](const std::string& n, std::vector<LoadError>& e) { return Clip(n, e); };
    if (!AnimatorController::Parse(*json, std::string(name), file, lookup, *ctrl, errors)) {
        entry.failed = true;
        return nullptr;
    }
    entry.asset = std::move(ctrl);
    return entry.asset;
}

std::shared_ptr<const AnimatorController> AnimationSystem::Controller(std::string_view name) {
    std::vector<LoadError> errors;
    auto c = Controller(name, errors);
    for (const LoadError& e : errors) log::Error("{}", e.Format());
    return c;
}

// Replaces whatever was cached under the name, including an earlier failure; a failed parse
// replaces a good clip with null. Holders of the old shared pointer keep the old clip.
bool AnimationSystem::AddClip(const std::string& name, const Json& json, std::vector<LoadError>& errors) {
    auto clip = std::make_shared<AnimationClip>();
    const bool ok = AnimationClip::Parse(json, name, "", *clip, errors);
    clips_[name] = {ok ? std::move(clip) : nullptr, !ok};
    return ok;
}

// Add the clips it uses first: the lookup falls back to content files for a name not in the cache,
// and remembers a miss as a failure.
bool AnimationSystem::AddController(const std::string& name, const Json& json,
                                    std::vector<LoadError>& errors) {
    auto ctrl = std::make_shared<AnimatorController>();
    auto lookup = [this](const std::string& n, std::vector<LoadError>& e) { return Clip(n, e); };
    const bool ok = AnimatorController::Parse(json, name, "", lookup, *ctrl, errors);
    controllers_[name] = {ok ? std::move(ctrl) : nullptr, !ok};
    return ok;
}

std::vector<LoadError> AnimationSystem::CheckAll() {
    std::vector<LoadError> errors;
    for (const std::string& name : world().content().AnimNames()) {
        if (controllers_.count(name) || clips_.count(name)) continue; // reported when first loaded
        // This read only finds out which kind of file it is. Its faults are dropped because the
        // real load below reads the file again and reports them; an unreadable file goes to Clip
        // for that.
        std::vector<LoadError> ignored;
        std::string file;
        auto json = world().content().ReadAnimFile(name, ignored, &file);
        if (json && IsControllerFile(*json))
            Controller(name, errors);
        else
            Clip(name, errors);
    }
    return errors;
}

// systemIndex_ is the animator's slot in animators_, negative when it is not registered, which
// makes repeated calls harmless.
void AnimationSystem::Register(Animator& a) {
    if (a.systemIndex_ >= 0) return;
    a.systemIndex_ = int(animators_.size());
    animators_.push_back(&a);
    ++live_;
}

void AnimationSystem::Unregister(Animator& a) {
    if (a.systemIndex_ < 0) return;
    const size_t i = size_t(a.systemIndex_);
    a.systemIndex_ = -1;
    --live_;
    // Moving entries during the pass could make the loop skip an animator, so the slot is only
    // emptied. live_ is kept apart because the list's size counts such holes.
    if (evaluating_) {
        animators_[i] = nullptr; // compacted after the pass
        holes_ = true;
        return;
    }
    // The last animator fills the gap, which avoids shifting the rest: removing A from [A, B, C]
    // gives [C, B], and C's index becomes 0. Order is therefore not kept.
    if (i + 1 != animators_.size()) {
        animators_[i] = animators_.back();
        if (animators_[i]) animators_[i]->systemIndex_ = int(i);
    }
    animators_.pop_back();
}

void AnimationSystem::OnUpdate(float dt) {
    evaluating_ = true;
    const float realDt = world().time().unscaledDeltaTime;
    // Animators enabled during the pass (by a state event) wait for the next frame.
    const size_t n = animators_.size();
    // Goes by index, since an animator registered during the pass may make the vector reallocate.
    // The slot is read afresh each time, so one unregistered earlier in the pass is skipped.
    for (size_t i = 0; i < n; ++i)
        if (Animator* a = animators_[i]) a->Evaluate(a->UnscaledTime ? realDt : dt);
    evaluating_ = false;
    if (holes_) {
        holes_ = false;
        size_t w = 0;
        // Runs to the current size, not n, so animators added during the pass are kept. [A, null,
        // C] becomes [A, C], with C's index changed from 2 to 1.
        for (size_t i = 0; i < animators_.size(); ++i)
            if (Animator* a = animators_[i]) {
                a->systemIndex_ = int(w);
                animators_[w++] = a;
            }
        animators_.resize(w);
    }
}

} // namespace strat

#pragma once
// Switches a set of outline highlights on and off together: the outline of a pick-up candidate.
#include "engine/core/Component.h"

#include <vector>

namespace strat {

class Outline;

class HighlightOutlineController : public Component {
public:
    std::vector<Ref<Outline>> outline;

    void OnHighlight();
    void OffHiglight();
    bool highlighted() const { return highlighted_; }

    void Reflect(Reflector& r) override;
    void OnCreate() override;

private:
    bool valueOnStart = false; // designer-set: outlined from the start
    bool highlighted_ = false;
};

} // namespace strat

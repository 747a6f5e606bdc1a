#pragma once
// A unit the character can pick up (Strat_Pickable implements it): the level manager keeps the
// one in reach, outlines it and picks it up from the HUD button.
namespace strat {

class IPickCandidate {
public:
    virtual ~IPickCandidate() = default;
    virtual void Pickup() = 0;
    // The outline shown while it is the candidate; a unit without one does nothing.
    virtual void SetHighlighted(bool on) = 0;
};

} // namespace strat

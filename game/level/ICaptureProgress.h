#pragma once
// The progress of a capture zone (Strat_CapPoint implements it), 0 to 1.
namespace strat {

class ICaptureProgress {
public:
    virtual ~ICaptureProgress() = default;
    virtual float CaptureProgress() const = 0;
};

} // namespace strat

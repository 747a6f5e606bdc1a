#pragma once
// The road drawn on the ground between regions. The wave system turns it green towards the next
// region when its last wave is over; the region's road component implements it.
namespace strat {

class IRoadLine {
public:
    virtual ~IRoadLine() = default;
    virtual void SetGreenLine(int index) = 0;
};

} // namespace strat

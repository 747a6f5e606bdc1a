#pragma once
// The level's scene manager as the win sequence needs it (GameSceneManager implements it): the
// carried units are written into the record before the finished level is.
namespace strat {

class ILevelCheckpoint {
public:
    virtual ~ILevelCheckpoint() = default;
    virtual void SaveBoxedSoldiers() = 0;
};

} // namespace strat

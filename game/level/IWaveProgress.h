#pragma once
// What the HUD reads of a region's wave system (Strat_WaveSystem implements it): the wave panel
// shows kills or the countdown from it. The newest live one is the level's current system.
namespace strat {

class IWaveProgress {
public:
    virtual ~IWaveProgress() = default;
    virtual bool IsWaveInProgress() const = 0;
    // Members of the running wave, and how many of them have PercentHealth above 0.
    virtual int WaveMemberCount() const = 0;
    virtual int WaveMembersAlive() const = 0;
    virtual float TimeToWave() const = 0; // seconds to the next wave (_tmr)
    virtual float Downtime() const = 0;   // DowntimeTime, seconds
    virtual int WaveIndex() const = 0;    // WaveID
};

} // namespace strat

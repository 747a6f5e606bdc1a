#pragma once
// What the level manager asks of the character (Strat_Player implements it): whether it drives
// a vehicle, and getting out of it from the place button.
namespace strat {

class ILevelCharacter {
public:
    virtual ~ILevelCharacter() = default;
    virtual bool InVehicle() const = 0; // CurrentVehicle is set
    // Puts CurrentPicked down at LastPlaceProbePoint facing forward; false when nothing is held.
    virtual bool PlaceCurrentPicked() = 0;
};

} // namespace strat

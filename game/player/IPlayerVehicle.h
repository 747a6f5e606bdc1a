#pragma once
// What a pickable that is a vehicle asks of the vehicle: the character gets in when it is picked
// up and out when it is put down. The drivable vehicle implements it.
namespace strat {

class Strat_HealthController;

class IPlayerVehicle {
public:
    virtual ~IPlayerVehicle() = default;
    virtual void PlayerEnter() = 0;
    virtual void PlayerExit() = 0;
    // The vehicle's own health: a wrecked vehicle cannot be got into.
    virtual Strat_HealthController* VehicleHealth() const = 0;
};

} // namespace strat

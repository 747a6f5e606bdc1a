#!/usr/bin/env python3
"""Writes the player's machines: the drivable vehicle with its two mounted guns
(content/templates/units/PlayerVehicle.json), the airfield with its plane, route and pay zone
(units/Airfield.json), the plane's propeller controller and clip (content/anim/units/), and the
scene VehiclesTest that puts the character between the two.

Reuses the unit helpers and the vehicle and turret controllers of make_units.py; edit and re-run.
"""
import math
import os

from make_scenes import camera_offset, SCENES, ground, level_camera, main_camera, rect, test_game_manager
from make_scenes import write as write_scene
from make_units import ANIM, UNITS, dust, gun, health, mesh, node, sight, turret_head, wheel, write

# ---- the drivable vehicle (controller "Vehicle": Body and the four wheels) ----


def mounted_gun(name, position):
    # Fights on its own and dies with the car.
    return {"name": name, "layer": "PlayerUnits", "position": list(position),
            "components": [
                {"type": "BoxCollider", "Center": [0, 0.5, 0], "Size": [0.9, 0.6, 0.9]},
                health(0, 120, "@HitSpark", sunk=False),
                gun(6, burst=3, interval=0.1, every=0.9, cone=12),
                {"type": "Animator", "Controller": "Turret"},
                {"type": "Strat_CariedTurret", "Owner": ".", "BaseRadius": 10, "Anmtr": ".", "Weapon": ".",
                 "MuzzlePoint": "./Head/Barrel/Muzzle", "TargetFinder": "./Sight", "AngularSpeed": 200,
                 "DieWithCar": True}],
            "children": [sight(False), mesh("Mount", "cylinder", "propMetal", (0, 0.12, 0), (0.6, 0.12, 0.6)),
                         *turret_head("team0", "team0Dark", y=0.55)]}


def player_vehicle():
    body = mesh("Body", "cube", "team0", (0, 0.75, 0), (1.7, 0.6, 2.8), children=[
        mesh("Cabin", "cube", "team0Dark", (0, 0.75, 0.22), (0.8, 0.9, 0.35)),
        mesh("Window", "cube", "uiBody", (0, 0.85, 0.4), (0.7, 0.45, 0.02), shadows=False),
        mesh("Stripe", "cube", "team0Light", (0, 0.02, 0), (1.02, 0.2, 1.01), shadows=False),
        mesh("Bumper", "cube", "metalDark", (0, -0.2, 0.52), (1.05, 0.35, 0.06))])
    return {"name": "PlayerVehicle", "layer": "PlayerUnits",
            "components": [
                {"type": "BoxCollider", "Center": [0, 0.8, 0], "Size": [1.8, 1.2, 3]},
                # A kinematic body on the root, so the child PickZone reports to the pickable.
                {"type": "PhysicsBody", "IsKinematic": True, "UseGravity": False},
                health(0, 300, "@HitSpark"),
                {"type": "NavAgent", "Speed": 0, "AngularSpeed": 0, "Radius": 1.1, "Height": 1.6,
                 "Avoidance": "None"},
                {"type": "Animator", "Controller": "Vehicle"},
                {"type": "Strat_PlayerVehicle", "Owner": ".", "NMA": ".", "Anmtr": ".", "MoveSpeed": 5,
                 "LinearSpeedToAngularSpeed": 60, "Acceleration": 4, "TireFX": ["./DustL", "./DustR"],
                 "PlayerPos": "./Seat", "ExitPoint": [-1.9, 0, 0.3], "MyPickable": "."},
                {"type": "Outline", "Color": "uiAccent", "Width": 4},
                {"type": "HighlightOutlineController", "outline": ["."]},
                {"type": "Strat_Pickable", "pickableInfo": {"uniqNameID": "car", "itemIcon": "rounded",
                                                             "SaveBetweenScenes": False},
                 "isVehicle": True, "MyVehicle": ".", "highlight": "."}],
            "children": [
                body,
                wheel("WheelFL", -0.9, 1.1), wheel("WheelFR", 0.9, 1.1),
                wheel("WheelRL", -0.9, -1.0), wheel("WheelRR", 0.9, -1.0),
                dust("DustL", -0.9), dust("DustR", 0.9),
                node("Seat", (0, 0.5, 0.5)),
                {"name": "PickZone", "layer": "Pickup", "position": [0, 0.8, 0],
                 "components": [{"type": "SphereCollider", "IsTrigger": True, "Radius": 2.4}]},
                # One gun on the cabin roof, one on the bed behind it.
                mounted_gun("GunFront", (0, 1.47, 0.62)), mounted_gun("GunRear", (0, 1.05, -0.8))]}


# ---- the plane (controller "Plane": the propeller turns) and its airfield ----

PLANE_CLIPS = {
    "Plane_Prop": {"length": 0.3, "loop": True, "tracks": [
        {"path": "Model/Nose/Prop", "property": "rotation",
         "keys": [[0, [0, 0, 0]], [0.1, [0, 0, 120]], [0.2, [0, 0, 240]], [0.3, [0, 0, 360]]]}]},
}

PLANE_CONTROLLER = {"parameters": {}, "layers": [{"name": "Base", "default": "fly",
                                                  "states": {"fly": {"clip": "Plane_Prop"}}}]}


def plane_model(name, spinning, active=True):
    # Faces +Z; its root stands on the ground (the flying one is lifted by the code).
    parts = [
        mesh("Fuselage", "capsule", "team0Light", (0, 0.9, 0), (0.9, 1.6, 0.9), rotation=(90, 0, 0)),
        mesh("Wing", "cube", "team0", (0, 0.95, 0.35), (6.2, 0.12, 1.2)),
        mesh("Tail", "cube", "team0", (0, 1.0, -1.45), (2.2, 0.1, 0.6)),
        mesh("Fin", "cube", "team0Dark", (0, 1.45, -1.5), (0.1, 0.9, 0.6)),
        mesh("Canopy", "sphere", "uiBody", (0, 1.3, 0.35), (0.55, 0.4, 0.8), shadows=False),
        mesh("GearL", "cube", "metalDark", (-0.7, 0.25, 0.4), (0.12, 0.5, 0.12)),
        mesh("GearR", "cube", "metalDark", (0.7, 0.25, 0.4), (0.12, 0.5, 0.12)),
        node("Nose", (0, 0.9, 1.62), children=[
            node("Prop", children=[mesh("Blade", "cube", "metalDark", (0, 0, 0.05), (1.6, 0.14, 0.05)),
                                   mesh("Spinner", "sphere", "uiAccent", (0, 0, 0), 0.3)])])]
    o = {"name": name, "children": [{"name": "Model", "scale": 0.75, "children": parts}]}
    if spinning:
        o["components"] = [{"type": "Animator", "Controller": "Plane"}]
    if not active:
        o["active"] = False
    return o


def price_sign(cost):
    # Lies on the ground in the zone; NeededText counts down what is left to pay.
    return {"name": "Sign", "position": [0, 0.04, 0], "rotation": [90, 0, 0], "scale": 0.01,
            "components": [{"type": "Canvas", "Mode": "WorldSpace"}, rect((240, 240))],
            "children": [
                {"name": "Icon", "components": [rect((70, 70), (0, 45)),
                                                {"type": "UiImage", "Color": "coin", "Texture": "circle"}]},
                {"name": "Price", "components": [rect((240, 90), (0, -40)),
                                                 {"type": "UiText", "Text": str(cost), "FontSize": 80,
                                                  "Color": "uiText", "Alignment": "MiddleCenter"}]}]}


def airfield(cost=10):
    # The route leaves the parking spot straight ahead, then bends right; the pay zone is beside
    # the parked plane.
    route = [(0, 0, 0), (0, 0, 16), (6, 0, 31)]
    zone = {"name": "PayZone", "layer": "Zones", "position": [-5, 0, 1],
            "components": [
                {"type": "BoxCollider", "IsTrigger": True, "Center": [0, 0.5, 0], "Size": [2.6, 1, 2.6]},
                {"type": "Strat_PayZone", "ResType": "gold", "Cost": cost, "NeededText": "./Sign/Price"}],
            "children": [
                {"name": "Mark", "scale": [2.6, 1, 2.6], "components": [
                    {"type": "MeshRenderer", "Mesh": "plane", "Color": "payZoneFill", "Decal": True}]},
                price_sign(cost)]}
    return {"name": "Airfield",
            "components": [
                {"type": "Strat_Plane", "LandingPath": "./Route", "IdleObject": "./Parked",
                 "ActiveObject": "./Flying", "FlyHeight": 7, "LinearSpeed": 8, "AngularSpeed": 180,
                 "CircleRadius": 8, "Length": 30, "FOVOnActivation": 80},
                {"type": "Strat_PlaneBuy", "PayZone": "./PayZone", "Plane": "."}],
            "children": [
                {"name": "Strip", "position": [0, 0, 8], "scale": [3.2, 1, 19], "components": [
                    {"type": "MeshRenderer", "Mesh": "plane", "Color": "groundDirt", "Decal": True}]},
                plane_model("Parked", spinning=False),
                plane_model("Flying", spinning=True, active=False),
                {"name": "Route", "components": [{"type": "MovePath", "Points": [f"./P{i}" for i in range(len(route))]}],
                 "children": [{"name": f"P{i}", "position": list(p)} for i, p in enumerate(route)]},
                zone]}


# ---- the scene: the character, the vehicle, the airfield and a few targets ----

def vehicles_test():
    tilt, distance = 55, 20
    offset = camera_offset(distance, tilt)
    dummies = [(-4.5, 19), (4.5, 21), (-4.5, 27), (4.5, 29)]
    coins = [(2 + 0.7 * i, -3) for i in range(12)]
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        main_camera(offset, tilt),
        level_camera(offset, tilt),
        test_game_manager([5, 10, 15]),
        ground((70, 80), (12, 14), 10),
        {"name": "Character", "template": "Character", "position": [0, 0, 0]},
        {"name": "Vehicle", "template": "PlayerVehicle", "position": [0, 0, 5]},
        {"name": "Airfield", "template": "Airfield", "position": [-16, 0, -12]},
        {"name": "Targets", "children": [{"name": f"Dummy{i}", "template": "TargetDummy", "position": [x, 0, z],
                                          "rotation": [0, 180, 0]} for i, (x, z) in enumerate(dummies)]},
        {"name": "Coins", "children": [{"name": f"Coin{i}", "template": "Coin", "position": [round(x, 2), 0, z]}
                                       for i, (x, z) in enumerate(coins)]},
        {"name": "LevelHUD", "template": "LevelHUD",
         "override": {"Strat_LevelManager": {"ViewCamera": "/LevelCamera"}}}]}


if __name__ == "__main__":
    for clip_name, clip in PLANE_CLIPS.items():
        write(ANIM, clip_name, clip)
    write(ANIM, "Plane", PLANE_CONTROLLER)
    write(UNITS, "PlayerVehicle", player_vehicle())
    write(UNITS, "Airfield", airfield())
    write_scene("VehiclesTest", vehicles_test(), SCENES)

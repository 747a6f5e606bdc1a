#!/usr/bin/env python3
"""Writes the unit templates (content/templates/units/) and their animation controllers and clips
(content/anim/units/): the player's turret and tower turret, the player's walking soldier, the
enemy walker, the enemy vehicle with its mounted gun, and the two bosses; and the SoldierRange
scene (content/scenes/), where soldiers walk to their spots. Built from primitives; edit and re-run.
"""
import json
import math
import os

HERE = os.path.dirname(__file__)
UNITS = os.path.join(HERE, "..", "content", "templates", "units")
ANIM = os.path.join(HERE, "..", "content", "anim", "units")
SCENES = os.path.join(HERE, "..", "content", "scenes")


def aimed(o):
    # Shots aim at a unit's aiming points; without one they would aim at its feet and dive into
    # the ground. Every object with a health controller gets an AimPoint at its body's middle.
    comps = o.get("components", [])
    hc = next((c for c in comps if c.get("type") == "Strat_HealthController"), None)
    if hc is not None and "BulletTargets" not in hc:
        body = next((c for c in comps if c.get("type") in ("CapsuleCollider", "BoxCollider")), None)
        y = body.get("Center", [0, 0.9, 0])[1] if body else 0.9
        hc["BulletTargets"] = ["AimPoint"]
        o.setdefault("children", []).append({"name": "AimPoint", "position": [0, y, 0]})
    for c in o.get("children", []):
        aimed(c)
    return o


def write(folder, name, data):
    if folder == UNITS:
        data = aimed(data)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def mesh(name, shape, color, position=(0, 0, 0), scale=1, rotation=None, children=None, shadows=True):
    o = {"name": name, "position": list(position), "scale": scale if isinstance(scale, (int, float)) else list(scale),
         "components": [{"type": "MeshRenderer", "Mesh": shape, "Color": color,
                         "Floats": [{"Name": "_DissolveAmount", "Value": 0}]}]}
    if not shadows:
        o["components"][0]["CastShadows"] = False
    if rotation:
        o["rotation"] = list(rotation)
    if children:
        o["children"] = children
    return o


def node(name, position=(0, 0, 0), children=None, rotation=None):
    o = {"name": name, "position": list(position)}
    if rotation:
        o["rotation"] = list(rotation)
    if children:
        o["children"] = children
    return o


def sight(enemy):
    s = {"name": "Sight", "template": "Sight"}
    if enemy:
        s["layer"] = "EnemySight"
    return s


def health(team, hp, hit, sunk=True):
    return {"type": "Strat_HealthController", "Team": team, "MaxHealth": hp, "CurrentHealth": hp,
            "SunkOnDeath": sunk, "RemoveOnDeath": sunk, "HitFX": [hit], "DeathFX": ["@DeathBurst"]}


def gun(damage, shot="@Bullet", burst=3, interval=0.14, every=1.1, cone=12, sound="fx:shot", spread=1.5):
    return {"type": "Strat_BaseWeapon", "Damage": damage, "BurstInterval": every, "ShootInterval": interval,
            "BurstShotCount": burst, "ShotDelay": 0.04, "FlareDelay": 0.04, "BaseDeviation": 1,
            "DeviationPerShot": spread, "BulletTemplate": shot, "MuzzleFlareTemplate": "@MuzzleFlash",
            "MaxAngleToShoot": cone, "shotSoundName": sound}


# ---- the turret head, shared by standing and vehicle-mounted turrets (controller "Turret") ----

def turret_head(color, dark, y=1.05):
    # Scaled meshes are leaves: the muzzle (and the flash hung on it) keeps a unit scale.
    barrel = node("Barrel", (0, 0.02, 0.1), children=[
        mesh("Tube", "cube", "propMetal", (0, 0, 0.45), (0.16, 0.16, 0.9)), node("Muzzle", (0, 0, 0.92))])
    return [node("Head", (0, y, 0), children=[
        mesh("Shell", "cube", color, (0, 0, 0), (0.85, 0.42, 0.85)),
        mesh("Visor", "cube", dark, (0, 0.24, -0.1), (0.6, 0.12, 0.45)),
        barrel])]


TURRET_CLIPS = {
    "Turret_Idle": {"length": 2, "loop": True, "tracks": [
        {"path": "Head/Barrel", "property": "rotation", "interpolation": "smooth",
         "keys": [[0, [10, 0, 0]], [1, [12, 0, 0]], [2, [10, 0, 0]]]}]},
    "Turret_Ready": {"length": 0.6, "loop": True, "tracks": [
        {"path": "Head/Barrel", "property": "rotation", "keys": [[0, [0, 0, 0]]]}]},
    "Turret_Shoot": {"length": 0.16, "tracks": [
        {"path": "Head/Barrel", "property": "rotation", "keys": [[0, [0, 0, 0]]]},
        {"path": "Head/Barrel", "property": "position", "interpolation": "smooth",
         "keys": [[0, [0, 0.02, 0.1]], [0.04, [0, 0.02, -0.08]], [0.16, [0, 0.02, 0.1]]]}]},
    "Turret_Hit": {"length": 0.25, "tracks": [
        {"path": "Head/Shell", "property": "scale", "interpolation": "smooth",
         "keys": [[0, [0.85, 0.42, 0.85]], [0.08, [0.95, 0.34, 0.95]], [0.25, [0.85, 0.42, 0.85]]]}]},
    "Turret_Death": {"length": 0.7, "tracks": [
        {"path": "Head", "property": "rotation", "interpolation": "smooth", "keys": [[0, [0, 0, 0]], [0.7, [30, 0, 24]]]},
        {"path": "Head", "property": "position", "interpolation": "smooth",
         "keys": [[0, [0, 1.05, 0]], [0.7, [0.2, 0.7, 0]]]},
        {"path": "Head/Barrel", "property": "rotation", "keys": [[0, [18, 0, 0]]]}]},
}

def hit_layer(unit, conditions=None):
    # The flinch every unit's controller plays over its base layer on "hit_reaction".
    conditions = conditions or [{"parameter": "hit_reaction"}]
    return {"name": "Hit", "weight": 1, "default": "rest", "states": {"rest": {}, "hit": {"clip": f"{unit}_Hit"}},
            "transitions": [
                {"from": "rest", "to": "hit", "duration": 0.02, "conditions": conditions},
                {"from": "hit", "to": "rest", "exitTime": 1, "duration": 0.05}]}


TURRET_CONTROLLER = {
    "parameters": {"Ready": "bool", "shoot": "trigger", "hit_reaction": "trigger"},
    "layers": [
        {"name": "Base", "default": "idle", "states": {
            "idle": {"clip": "Turret_Idle"}, "ready": {"clip": "Turret_Ready"},
            "shoot": {"clip": "Turret_Shoot"}, "death": {"clip": "Turret_Death"}},
         "transitions": [
             {"from": "idle", "to": "ready", "duration": 0.2, "conditions": [{"parameter": "Ready"}]},
             {"from": "ready", "to": "idle", "duration": 0.4, "conditions": [{"parameter": "Ready", "is": "false"}]},
             {"from": "shoot", "to": "ready", "exitTime": 1, "duration": 0.05}]},
        hit_layer("Turret")]}


def turret(name="Turret", height_to_radius=0.0, pickable=False):
    t = {"name": name, "layer": "PlayerUnits",
         "components": [
             {"type": "CapsuleCollider", "Center": [0, 0.8, 0], "Height": 1.6, "Radius": 0.6, "Direction": 1},
             health(0, 400, "@HitSpark", sunk=False),
             {"type": "NavObstacle", "Shape": "Cylinder", "Radius": 0.7, "Height": 1.6},
             gun(10, burst=3, interval=0.1, every=0.7, cone=10),
             {"type": "Animator", "Controller": "Turret"},
             {"type": "Strat_SoldierTurret", "Owner": ".", "BaseRadius": 11, "HeightToRadius": height_to_radius,
              "Anmtr": ".", "Weapon": ".", "MuzzlePoint": "./Head/Barrel/Muzzle", "TargetFinder": "./Sight",
              "AngularSpeed": 220, "NMO": "."}],
         "children": [
             sight(False),
             mesh("Base", "cylinder", "team0Dark", (0, 0.15, 0), (1.3, 0.15, 1.3)),
             mesh("Post", "cylinder", "propMetal", (0, 0.55, 0), (0.35, 0.3, 0.35)),
             mesh("Ring", "cylinder", "team0Light", (0, 0.31, 0), (1.05, 0.03, 1.05), shadows=False),
             *turret_head("team0", "team0Dark")]}
    if pickable:
        # Carried by the character: a kinematic body on the root, so that the child PickZone
        # (layer Pickup, which only the character touches) reports to the root's pickable.
        t["components"] += [
            {"type": "PhysicsBody", "IsKinematic": True, "UseGravity": False},
            {"type": "Outline", "Color": "uiAccent", "Width": 4},
            {"type": "HighlightOutlineController", "outline": ["."]},
            {"type": "Strat_Pickable", "pickableInfo": {"uniqNameID": "turret", "itemIcon": "rounded",
                                                         "SaveBetweenScenes": True},
             "MyTurret": ".", "highlight": "."}]
        t["children"].append({"name": "PickZone", "layer": "Pickup", "position": [0, 0.8, 0],
                              "components": [{"type": "SphereCollider", "IsTrigger": True, "Radius": 1.6}]})
    return t


def tower():
    # The gun stands 3 up on a stone platform and sees farther from there.
    gun_on_top = turret("Gun", height_to_radius=1.2)
    gun_on_top["position"] = [0, 3, 0]
    gun_on_top["components"] = [c for c in gun_on_top["components"] if c["type"] != "NavObstacle"]
    for c in gun_on_top["components"]:
        if c["type"] == "Strat_SoldierTurret":
            c.pop("NMO")
    return {"name": "TowerTurret", "layer": "PlayerUnits",
            "components": [{"type": "NavObstacle", "Shape": "Box", "Center": [0, 1.5, 0], "Size": [2.4, 3, 2.4]}],
            "children": [
                mesh("Platform", "cube", "propStone", (0, 1.4, 0), (2.4, 2.8, 2.4)),
                mesh("Deck", "cube", "propWood", (0, 2.9, 0), (2.8, 0.2, 2.8)),
                mesh("PostL", "cube", "propWood", (-1.25, 3.3, -1.25), (0.18, 0.6, 0.18)),
                mesh("PostR", "cube", "propWood", (1.25, 3.3, -1.25), (0.18, 0.6, 0.18)),
                mesh("Stripe", "cube", "team0", (0, 2.2, 0), (2.45, 0.25, 2.45)),
                gun_on_top]}


# ---- walkers (controller "Walker"): Rig/Body, Rig/Head, Rig/LegL, Rig/LegR, Rig/Gun ----

def walker_rig(color, dark, scale=1.0, gun_shape=("cube", (0.16, 0.16, 0.8)), gun_pitch=0, backpack=None):
    length = gun_shape[1][2] if gun_shape[0] == "cube" else gun_shape[1][1] * 2
    tube = mesh("Tube", gun_shape[0], "propMetal", (0, 0, length / 2), gun_shape[1],
                rotation=(90, 0, 0) if gun_shape[0] == "cylinder" else None)
    gun_mesh = node("Gun", (0.32, 1.15, 0.35), rotation=(gun_pitch, 0, 0) if gun_pitch else None,
                    children=[tube, node("Muzzle", (0, 0, length + 0.05))])
    parts = [
        mesh("Body", "capsule", color, (0, 1.15, 0), (0.55, 0.42, 0.45)),
        mesh("Head", "sphere", dark, (0, 1.78, 0.02), 0.42, children=[
            mesh("Eye", "cube", "uiText", (0, 0.05, 0.42), (0.6, 0.14, 0.1), shadows=False)]),
        mesh("LegL", "cube", dark, (-0.16, 0.35, 0), (0.18, 0.7, 0.22)),
        mesh("LegR", "cube", dark, (0.16, 0.35, 0), (0.18, 0.7, 0.22)),
        gun_mesh]
    if backpack:
        parts.append(backpack)
    return {"name": "Rig", "scale": scale, "children": parts}


def walker_clips():
    def legs(swing, length):
        h = length / 2
        return [
            {"path": "Rig/LegL", "property": "rotation", "interpolation": "smooth",
             "keys": [[0, [swing, 0, 0]], [h, [-swing, 0, 0]], [length, [swing, 0, 0]]]},
            {"path": "Rig/LegR", "property": "rotation", "interpolation": "smooth",
             "keys": [[0, [-swing, 0, 0]], [h, [swing, 0, 0]], [length, [-swing, 0, 0]]]}]
    return {
        "Walker_Idle": {"length": 1.6, "loop": True, "tracks": legs(0, 1.6) + [
            {"path": "Rig/Body", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0, 1.15, 0]], [0.8, [0, 1.13, 0]], [1.6, [0, 1.15, 0]]]}]},
        "Walker_Run": {"length": 0.5, "loop": True, "tracks": legs(32, 0.5) + [
            {"path": "Rig/Body", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0, 1.15, 0]], [0.125, [0, 1.21, 0]], [0.25, [0, 1.15, 0]], [0.375, [0, 1.21, 0]],
                      [0.5, [0, 1.15, 0]]]},
            {"path": "Rig/Body", "property": "rotation", "keys": [[0, [8, 0, 0]]]}]},
        "Walker_Shoot": {"length": 0.18, "tracks": legs(0, 0.18) + [
            {"path": "Rig/Gun", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0.32, 1.15, 0.35]], [0.04, [0.32, 1.17, 0.2]], [0.18, [0.32, 1.15, 0.35]]]}]},
        "Walker_Hit": {"length": 0.3, "tracks": [
            {"path": "Rig/Body", "property": "rotation", "interpolation": "smooth",
             "keys": [[0, [0, 0, 0]], [0.08, [-14, 0, 0]], [0.3, [0, 0, 0]]]}]},
        "Walker_Death": {"length": 0.6, "tracks": [
            {"path": "Rig", "property": "rotation", "interpolation": "smooth", "keys": [[0, [0, 0, 0]], [0.6, [-84, 0, 0]]]},
            {"path": "Rig", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0, 0, 0]], [0.6, [0, 0.25, -0.3]]]}] + legs(0, 0.6)},
    }


WALKER_CONTROLLER = {
    "parameters": {"Run": "bool", "shoot": "trigger", "hit_reaction": "trigger"},
    "layers": [
        {"name": "Base", "default": "idle", "states": {
            "idle": {"clip": "Walker_Idle"}, "run": {"clip": "Walker_Run"},
            "shoot": {"clip": "Walker_Shoot"}, "death": {"clip": "Walker_Death"}},
         "transitions": [
             {"from": "idle", "to": "run", "duration": 0.15, "conditions": [{"parameter": "Run"}]},
             {"from": "run", "to": "idle", "duration": 0.15, "conditions": [{"parameter": "Run", "is": "false"}]},
             {"from": "shoot", "to": "idle", "exitTime": 1, "duration": 0.05}]},
        hit_layer("Walker")]}


def walker(name, color, dark, hp, weapon, speed=3.0, sight_radius=11, base_radius=9, scale=1.0, rig=None,
           radius=0.45, hit="@HitBlood"):
    height = 2 * scale
    return {"name": name, "layer": "Enemy",
            "components": [
                {"type": "CapsuleCollider", "Center": [0, height / 2, 0], "Height": height, "Radius": radius,
                 "Direction": 1},
                health(1, hp, hit),
                {"type": "NavAgent", "Speed": speed, "AngularSpeed": 240, "Acceleration": 10, "Radius": radius,
                 "Height": height},
                weapon,
                {"type": "Animator", "Controller": "Walker"},
                {"type": "Strat_BaseGunnerEnemy", "Owner": ".", "BaseRadius": base_radius, "HeightToRadius": 0.5,
                 "Anmtr": ".", "Weapon": ".", "MuzzlePoint": "./Rig/Gun/Muzzle", "TargetFinder": "./Sight",
                 "AngularSpeed": 240, "MoveSpeed": speed, "SightRadius": sight_radius, "NMA": ".",
                 "MoveAfterShotInterval": 1.5, "RadiusAroundPath": 1.5, "MainCollider": "."}],
            "children": [sight(True), rig or walker_rig(color, dark, scale)]}


def boss_shooter():
    launcher = gun(14, burst=1, every=2.6, cone=8, sound="fx:cannon")
    launcher["type"] = "Strat_GrenadeLauncher"
    launcher["bombTemplate"] = "@Grenade"
    launcher["shootPhysicsPower"] = 0.555
    launcher["BulletTemplate"] = "@Shell"
    mortar = mesh("Mortar", "cylinder", "bossDark", (0, 1.5, -0.35), (0.5, 0.35, 0.5), rotation=(-35, 0, 0))
    rig = walker_rig("bossShooter", "bossDark", 1.6, gun_shape=("cylinder", (0.3, 0.45, 0.3)), gun_pitch=-40,
                     backpack=mortar)
    return walker("BossShooter", "bossShooter", "bossDark", 900, launcher, speed=1.6, sight_radius=18,
                  base_radius=15, scale=1.6, rig=rig, radius=0.75, hit="@HitSpark")


def boss_walker():
    cannon = gun(18, shot="@Shell", burst=3, interval=0.3, every=2.2, cone=10, sound="fx:cannon", spread=2)
    rig = walker_rig("bossWalker", "bossDark", 1.9, gun_shape=("cube", (0.3, 0.3, 1.1)))
    return walker("BossWalker", "bossWalker", "bossDark", 1200, cannon, speed=2.2, sight_radius=13, base_radius=11,
                  scale=1.9, rig=rig, radius=0.85)


# ---- the player's soldier (controller "Soldier"): Rig/Body, Rig/Head, Rig/LegL, Rig/LegR, Rig/Gun ----
# Olive fatigues with a blue helmet band and backpack stripe: the side's blue, but neither the
# character's bright cyan nor the enemies' red.

def soldier_rig():
    gun_mesh = node("Gun", (0.22, 1.05, 0.3), children=[
        mesh("Tube", "cube", "gunMetal", (0, 0, 0.3), (0.1, 0.12, 0.62)),
        mesh("Stock", "cube", "gunMetal", (0, -0.07, -0.06), (0.09, 0.16, 0.16)),
        node("Muzzle", (0, 0.02, 0.64))])
    return {"name": "Rig", "children": [
        mesh("Body", "capsule", "soldier", (0, 1.05, 0), (0.5, 0.4, 0.38), children=[
            mesh("Pack", "cube", "soldierDark", (0, 0.15, -0.55), (0.75, 0.8, 0.4)),
            mesh("Stripe", "cube", "team0", (0, 0.35, -0.76), (0.78, 0.16, 0.04), shadows=False)]),
        mesh("Head", "sphere", "skin", (0, 1.68, 0.02), 0.34, children=[
            mesh("Helmet", "sphere", "soldierDark", (0, 0.28, -0.02), (1.18, 0.72, 1.2)),
            mesh("Band", "cylinder", "team0", (0, 0.16, -0.02), (1.14, 0.09, 1.14), shadows=False)]),
        mesh("LegL", "cube", "soldierDark", (-0.13, 0.33, 0), (0.17, 0.66, 0.2)),
        mesh("LegR", "cube", "soldierDark", (0.13, 0.33, 0), (0.17, 0.66, 0.2)),
        gun_mesh]}


def soldier_clips():
    def legs(swing, length):
        h = length / 2
        return [
            {"path": "Rig/LegL", "property": "rotation", "interpolation": "smooth",
             "keys": [[0, [swing, 0, 0]], [h, [-swing, 0, 0]], [length, [swing, 0, 0]]]},
            {"path": "Rig/LegR", "property": "rotation", "interpolation": "smooth",
             "keys": [[0, [-swing, 0, 0]], [h, [swing, 0, 0]], [length, [-swing, 0, 0]]]}]

    def gun_at(pitch, y=1.05, z=0.3):
        return [{"path": "Rig/Gun", "property": "rotation", "keys": [[0, [pitch, 0, 0]]]},
                {"path": "Rig/Gun", "property": "position", "keys": [[0, [0.22, y, z]]]}]
    return {
        # At ease: the gun held low, pointing down.
        "Soldier_Idle": {"length": 1.8, "loop": True, "tracks": legs(0, 1.8) + gun_at(35, 0.95, 0.25) + [
            {"path": "Rig/Body", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0, 1.05, 0]], [0.9, [0, 1.03, 0]], [1.8, [0, 1.05, 0]]]}]},
        "Soldier_Run": {"length": 0.46, "loop": True, "tracks": legs(34, 0.46) + gun_at(20, 1.0, 0.28) + [
            {"path": "Rig/Body", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0, 1.05, 0]], [0.115, [0, 1.11, 0]], [0.23, [0, 1.05, 0]], [0.345, [0, 1.11, 0]],
                      [0.46, [0, 1.05, 0]]]},
            {"path": "Rig/Body", "property": "rotation", "keys": [[0, [10, 0, 0]]]}]},
        # Aiming: the gun up at the shoulder.
        "Soldier_Ready": {"length": 1, "loop": True, "tracks": legs(0, 1) + gun_at(0, 1.25, 0.3)},
        "Soldier_Shoot": {"length": 0.16, "tracks": legs(0, 0.16) + [
            {"path": "Rig/Gun", "property": "rotation", "keys": [[0, [0, 0, 0]]]},
            {"path": "Rig/Gun", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0.22, 1.25, 0.3]], [0.04, [0.22, 1.27, 0.16]], [0.16, [0.22, 1.25, 0.3]]]}]},
        "Soldier_Hit": {"length": 0.3, "tracks": [
            {"path": "Rig/Body", "property": "rotation", "interpolation": "smooth",
             "keys": [[0, [0, 0, 0]], [0.08, [-14, 0, 0]], [0.3, [0, 0, 0]]]}]},
        "Soldier_Death": {"length": 0.6, "tracks": [
            {"path": "Rig", "property": "rotation", "interpolation": "smooth", "keys": [[0, [0, 0, 0]], [0.6, [-84, 0, 0]]]},
            {"path": "Rig", "property": "position", "interpolation": "smooth",
             "keys": [[0, [0, 0, 0]], [0.6, [0, 0.25, -0.3]]]}] + legs(0, 0.6) + gun_at(60, 0.9, 0.2)},
    }


def alive(*conditions):
    return [{"parameter": "Alive"}, *conditions]


SOLDIER_CONTROLLER = {
    "parameters": {"Run": "bool", "Ready": "bool", "Alive": {"type": "bool", "default": True}, "shoot": "trigger",
                   "hit_reaction": "trigger"},
    "layers": [
        {"name": "Base", "default": "idle", "states": {
            "idle": {"clip": "Soldier_Idle"}, "run": {"clip": "Soldier_Run"}, "ready": {"clip": "Soldier_Ready"},
            "shoot": {"clip": "Soldier_Shoot"}, "death": {"clip": "Soldier_Death"}},
         "transitions": [
             {"from": "idle", "to": "run", "duration": 0.15, "conditions": alive({"parameter": "Run"})},
             {"from": "ready", "to": "run", "duration": 0.15, "conditions": alive({"parameter": "Run"})},
             {"from": "run", "to": "idle", "duration": 0.15, "conditions": alive({"parameter": "Run", "is": "false"})},
             {"from": "idle", "to": "ready", "duration": 0.2, "conditions": alive({"parameter": "Ready"})},
             {"from": "ready", "to": "idle", "duration": 0.3, "conditions": alive({"parameter": "Ready", "is": "false"})},
             {"from": "shoot", "to": "ready", "exitTime": 1, "duration": 0.05}]},
        hit_layer("Soldier", alive({"parameter": "hit_reaction"}))]}


def soldier():
    # Carried by the character like the turret: a kinematic body on the root lets the child
    # PickZone (layer Pickup) report to the root's pickable. Its corpse stays where it fell, so a
    # revive brings back the same body.
    radius, height = 0.35, 1.8
    return {"name": "Soldier", "layer": "PlayerUnits",
            "components": [
                {"type": "CapsuleCollider", "Center": [0, height / 2, 0], "Height": height, "Radius": radius,
                 "Direction": 1},
                {"type": "PhysicsBody", "IsKinematic": True, "UseGravity": False},
                health(0, 120, "@HitBlood", sunk=False),
                # It comes in as an obstacle; an agent placed beside its own hole would be put down
                # outside it.
                {"type": "NavAgent", "enabled": False, "Speed": 3.2, "AngularSpeed": 360, "Acceleration": 12,
                 "Radius": radius, "Height": height},
                {"type": "NavObstacle", "Shape": "Cylinder", "Radius": radius, "Height": height},
                gun(5, burst=3, interval=0.12, every=0.9, cone=12),
                {"type": "Animator", "Controller": "Soldier"},
                {"type": "Strat_MovingSoldier", "Owner": ".", "BaseRadius": 9, "HeightToRadius": 0.5, "Anmtr": ".",
                 "Weapon": ".", "MuzzlePoint": "./Rig/Gun/Muzzle", "TargetFinder": "./Sight", "AngularSpeed": 360,
                 "NMO": ".", "MoveSpeed": 3.2, "NMA": ".", "Autoshoot": True},
                {"type": "Outline", "Color": "uiAccent", "Width": 4},
                {"type": "HighlightOutlineController", "outline": ["."]},
                {"type": "Strat_Pickable", "pickableInfo": {"uniqNameID": "soldier", "itemIcon": "person",
                                                             "SaveBetweenScenes": True},
                 "MyTurret": ".", "highlight": "."}],
            "children": [
                sight(False), soldier_rig(),
                {"name": "PickZone", "layer": "Pickup", "position": [0, 0.8, 0],
                 "components": [{"type": "SphereCollider", "IsTrigger": True, "Radius": 1.2}]}]}


# ---- the enemy vehicle (controller "Vehicle") and its mounted gun ("Turret") ----

def wheel(name, x, z):
    return node(name, (x, 0.38, z), children=[
        mesh("Tire", "cylinder", "tire", (0, 0, 0), (0.76, 0.14, 0.76), rotation=(0, 0, 90)),
        mesh("Hub", "cube", "propMetal", (0, 0, 0), (0.3, 0.3, 0.12), rotation=(0, 90, 0), shadows=False)])


def dust(name, x):
    return {"name": name, "position": [x, 0.15, -1.2], "components": [
        {"type": "ParticleEffect", "PlayOnStart": False, "Loop": True, "Duration": 1, "Rate": 16, "Burst": 0,
         "Lifetime": 0.9, "Speed": 1.2, "Spread": 35, "Direction": [0, 0.5, -1], "Size": 0.35, "EndSize": 1.1,
         "Color": "dust", "EndColor": "dustEnd", "Gravity": -0.05, "MaxParticles": 24, "Texture": "soft"}]}


def mounted_gun():
    head = turret_head("enemyVehicle", "team1Dark", y=0.55)
    return {"name": "Gun", "layer": "Enemy", "position": [0, 1.15, -0.2],
            "components": [
                {"type": "BoxCollider", "Center": [0, 0.5, 0], "Size": [0.9, 0.6, 0.9]},
                health(1, 80, "@HitSpark", sunk=False),  # it sinks and goes home with the car
                gun(3, burst=4, interval=0.1, every=1.4, cone=12),
                {"type": "Animator", "Controller": "Turret"},
                {"type": "Strat_CariedTurret", "Owner": ".", "BaseRadius": 10, "Anmtr": ".", "Weapon": ".",
                 "MuzzlePoint": "./Head/Barrel/Muzzle", "TargetFinder": "./Sight", "AngularSpeed": 160,
                 "DieWithCar": True, "MinMaxAngle": [-120, 120]}],
            "children": [sight(True), mesh("Mount", "cylinder", "propMetal", (0, 0.12, 0), (0.6, 0.12, 0.6)), *head]}


VEHICLE_CLIPS = {
    "Vehicle_Idle": {"length": 1, "loop": True, "tracks": [
        {"path": "Body", "property": "position", "interpolation": "smooth",
         "keys": [[0, [0, 0.75, 0]], [0.5, [0, 0.77, 0]], [1, [0, 0.75, 0]]]}]},
    "Vehicle_Drive": {"length": 0.45, "loop": True, "tracks": [
        *[{"path": w, "property": "rotation",
           "keys": [[0, [0, 0, 0]], [0.15, [120, 0, 0]], [0.3, [240, 0, 0]], [0.45, [360, 0, 0]]]}
          for w in ("WheelFL", "WheelFR", "WheelRL", "WheelRR")],
        {"path": "Body", "property": "position", "interpolation": "smooth",
         "keys": [[0, [0, 0.75, 0]], [0.22, [0, 0.8, 0]], [0.45, [0, 0.75, 0]]]}]},
    "Vehicle_Death": {"length": 0.8, "tracks": [
        {"path": "Body", "property": "rotation", "interpolation": "smooth", "keys": [[0, [0, 0, 0]], [0.8, [6, 0, 14]]]},
        {"path": "Body", "property": "position", "interpolation": "smooth", "keys": [[0, [0, 0.75, 0]], [0.8, [0, 0.55, 0]]]},
        {"path": "WheelFL", "property": "position", "keys": [[0, [-0.9, 0.38, 1.1]], [0.8, [-1.2, 0.3, 1.2]]]}]},
}

VEHICLE_CONTROLLER = {
    "parameters": {"Run": "bool"},
    "layers": [{"name": "Base", "default": "idle", "states": {
        "idle": {"clip": "Vehicle_Idle"}, "drive": {"clip": "Vehicle_Drive"}, "death": {"clip": "Vehicle_Death"}},
        "transitions": [
            {"from": "idle", "to": "drive", "duration": 0.2, "conditions": [{"parameter": "Run"}]},
            {"from": "drive", "to": "idle", "duration": 0.3, "conditions": [{"parameter": "Run", "is": "false"}]}]}]}


def vehicle():
    body = mesh("Body", "cube", "enemyVehicle", (0, 0.75, 0), (1.7, 0.6, 2.8), children=[
        mesh("Cabin", "cube", "team1Dark", (0, 0.75, 0.22), (0.8, 0.9, 0.35)),
        mesh("Window", "cube", "uiBody", (0, 0.85, 0.4), (0.7, 0.45, 0.02), shadows=False),
        mesh("Bumper", "cube", "metalDark", (0, -0.2, 0.52), (1.05, 0.35, 0.06))])
    return {"name": "EnemyVehicle", "layer": "Enemy",
            "components": [
                {"type": "BoxCollider", "Center": [0, 0.8, 0], "Size": [1.8, 1.2, 3]},
                health(1, 260, "@HitSpark"),
                {"type": "NavAgent", "Speed": 0, "AngularSpeed": 0, "Radius": 1.1, "Height": 1.6},
                {"type": "Animator", "Controller": "Vehicle"},
                {"type": "Strat_Automobile_Carier", "Owner": ".", "BaseRadius": 9, "Anmtr": ".", "TargetFinder": "./Sight",
                 "SightRadius": 12, "NMA": ".", "MoveAfterShotInterval": 2, "MoveSpeed": 5,
                 "TireFX": ["./DustL", "./DustR"], "BaseDamage": 3}],
            "children": [
                sight(True), body,
                wheel("WheelFL", -0.9, 1.1), wheel("WheelFR", 0.9, 1.1),
                wheel("WheelRL", -0.9, -1.0), wheel("WheelRR", 0.9, -1.0),
                dust("DustL", -0.9), dust("DustR", 0.9), mounted_gun()]}


def soldier_range():
    # Soldiers leave a barracks for their spots in a line facing the road, where others already
    # stand; dummies up the road give them something to aim at. Seen from the level camera.
    from make_scenes import camera_offset, ground, level_camera, main_camera, test_game_manager
    tilt, distance = 55, 18
    offset = camera_offset(distance, tilt)
    door = [0, 0, -3.8]
    spots = [(-3.9, 3), (-1.3, 3), (1.3, 3), (3.9, 3), (-2.6, 5), (0, 5), (2.6, 5)]
    walking = []
    for i, (x, z) in enumerate(spots[:4]):
        # Staggered along the way out, as a barracks sends them one after another.
        start = [round(door[0] + 0.6 * (i - 1.5), 2), 0, round(door[2] + 0.9 * i, 2)]
        path = [start, [x, 0, 0], [x, 0, z]]
        walking.append({"name": f"Walking{i}", "template": "Soldier", "position": start, "override": {
            "Strat_MovingSoldier": {"MovePath": path, "MovingAlongPath": True, "RotateOnDest": True,
                                    "RotateOnDestFwd": [0, 0, 1]}}})
    standing = [{"name": f"Standing{i}", "template": "Soldier", "position": [x, 0, z]}
                for i, (x, z) in enumerate(spots[4:])]
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        main_camera(offset, tilt),
        {"name": "Focus", "position": [0, 0, 0.5]},
        level_camera(offset, tilt, "/Focus"),
        test_game_manager([5, 10, 15]),
        ground((40, 40), (8, 8)),
        {"name": "Road", "components": [{"type": "LineRenderer", "Points": [[0, 0, 6], [0, 0, 16]], "Width": 2.5,
                                         "Alignment": "Ground", "Color": "road"}]},
        {"name": "Barracks", "position": [0, 0, -5.7], "children": [
            mesh("Walls", "cube", "propWood", (0, 1, 0), (3.6, 2, 2.6)),
            mesh("Roof", "cube", "team0Dark", (0, 2.15, 0), (4, 0.3, 3)),
            mesh("Door", "cube", "soldierDark", (0, 0.8, 1.31), (1.2, 1.6, 0.04), shadows=False)]},
        {"name": "Soldiers", "children": walking + standing},
        {"name": "Targets", "children": [{"name": f"Dummy{i}", "template": "TargetDummy", "position": [x, 0, 13],
                                          "rotation": [0, 180, 0]} for i, x in enumerate((-3, 0, 3))]}]}


def main():
    for name, clip in {**TURRET_CLIPS, **soldier_clips(), **walker_clips(), **VEHICLE_CLIPS}.items():
        write(ANIM, name, clip)
    write(ANIM, "Turret", TURRET_CONTROLLER)
    write(ANIM, "Soldier", SOLDIER_CONTROLLER)
    write(ANIM, "Walker", WALKER_CONTROLLER)
    write(ANIM, "Vehicle", VEHICLE_CONTROLLER)
    # Health bars, drops, pieces and wrecks (tools/make_reactions.py); imported here, since that
    # generator reads these templates back.
    from make_reactions import add_reactions
    write(UNITS, "Turret", add_reactions(turret(pickable=True)))
    write(UNITS, "TowerTurret", add_reactions(tower()))
    write(UNITS, "Soldier", soldier())
    write(UNITS, "EnemyWalker", add_reactions(walker("EnemyWalker", "enemyWalker", "team1Dark", 60, gun(4))))
    write(UNITS, "EnemyVehicle", add_reactions(vehicle()))
    write(UNITS, "BossShooter", add_reactions(boss_shooter()))
    write(UNITS, "BossWalker", add_reactions(boss_walker()))
    write(SCENES, "SoldierRange", soldier_range())


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the death and damage reaction content: the health bar over a unit
(content/templates/fx/HealthBar.json), the damage smoke and fire a unit shows as its health falls
(fx/DamageSmoke, fx/DamageFire), the scrap dropped around a fallen unit (fx/Scrap), the enemy
vehicle's wreck (units/EnemyVehicleWreck) and the scene ReactionsTest that shows them in a fight.

add_reactions(unit) adds a unit's reactions to its template dict as one child, "Reactions": the
health bar, coin and scrap drops, physics pieces thrown at death, a dissolve of the body as it
loses health, and for the vehicle its smoke, fire and wreck. make_units.py calls it on each unit
it writes; until then the test scene adds the same child to its copies. Edit and re-run.
"""
import json
import math
import os

import make_scenes

HERE = os.path.dirname(__file__)
TEMPLATES = os.path.join(HERE, "..", "content", "templates")
FX = os.path.join(TEMPLATES, "fx")
UNITS = os.path.join(TEMPLATES, "units")
SCENES = os.path.join(HERE, "..", "content", "scenes")

# The level camera looks 55 degrees down along +Z: bars held at this world turn face it.
CAMERA_TILT = 55


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, ensure_ascii=False)
        f.write("\n")


def rect(size, pos=(0, 0), amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5)):
    return {"type": "UiRect", "AnchorMin": list(amin), "AnchorMax": list(amax or amin),
            "AnchoredPosition": list(pos), "Size": list(size), "Pivot": list(pivot)}


def mesh(name, shape, color, position=(0, 0, 0), scale=1, rotation=None, shadows=True):
    o = {"name": name, "position": [round(v, 3) for v in position],
         "scale": scale if isinstance(scale, (int, float)) else [round(v, 3) for v in scale],
         "components": [{"type": "MeshRenderer", "Mesh": shape, "Color": color,
                         "Floats": [{"Name": "_DissolveAmount", "Value": 0}]}]}
    if not shadows:
        o["components"][0]["CastShadows"] = False
    if rotation:
        o["rotation"] = list(rotation)
    return o


def particles(**fields):
    p = {"type": "ParticleEffect", "PlayOnStart": True, "Loop": True, "Duration": 1, "Rate": 10, "Burst": 0,
         "Lifetime": 1.5, "Speed": 1, "Spread": 20, "Direction": [0, 1, 0], "Size": 0.5, "EndSize": 1.5,
         "Color": "smoke", "EndColor": "smokeEnd", "Gravity": -0.05, "MaxParticles": 32, "Texture": "soft"}
    p.update(fields)
    return p


# ---- templates ----

def health_bar():
    # A world-space bar: 1 canvas unit is 1 m. It starts hidden (full and past its 1.2 s) and
    # shows on the first hit; the placing unit sets Owner.
    return {"name": "HealthBar", "components": [
        {"type": "Canvas", "Mode": "WorldSpace"}, rect((1.4, 0.22)),
        {"type": "KeepRotation", "Angles": [CAMERA_TILT, 0, 0]},
        {"type": "strat_ui_healthbar", "Sldr": "./Bar", "ColorableImg": "./Bar/Fill", "BarPar": "./Bar",
         "_hdTmr": 2, "lastC": 1,
         "ColorGrad": {"Keys": [{"Time": 0, "Color": "healthLow"}, {"Time": 0.5, "Color": "healthMid"},
                                {"Time": 1, "Color": "healthHigh"}]}}],
        "children": [{"name": "Bar", "active": False, "components": [
            rect((0, 0), amin=(0, 0), amax=(1, 1)), {"type": "UiImage", "Color": "healthBack"},
            {"type": "UiSlider", "Value": 1, "Fill": "./Fill"}],
            "children": [{"name": "Fill", "components": [
                {"type": "UiRect", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "AnchoredPosition": [0, 0],
                 "Size": [-0.06, -0.06], "Pivot": [0.5, 0.5]},
                {"type": "UiImage", "Color": "healthHigh", "FillMethod": "Horizontal"}]}]}]}


def damage_smoke():
    return {"name": "DamageSmoke", "components": [
        particles(Rate=12, Lifetime=2.4, Speed=1.4, Spread=18, Size=0.6, EndSize=2.6, Gravity=-0.08)]}


def damage_fire():
    return {"name": "DamageFire", "components": [
        particles(Rate=22, Lifetime=0.55, Speed=1.6, Spread=25, Size=0.45, EndSize=0.1, Color="fire",
                  EndColor="fireEnd", Gravity=-0.3, Additive=True)],
        "children": [{"name": "Smoke", "position": [0, 0.5, 0], "components": [
            particles(Rate=7, Lifetime=2, Speed=1.5, Size=0.5, EndSize=2.2, Gravity=-0.1)]}]}


def scrap():
    # Bits that lie where they fell with a wisp of smoke, then go (a plain copy: destroyed).
    return {"name": "Scrap", "components": [{"type": "Strat_FxLifetime", "Lifespan": 9}], "children": [
        mesh("Bit0", "cube", "scrap", (0, 0.05, 0), (0.32, 0.1, 0.22), rotation=(0, 25, 0)),
        mesh("Bit1", "cube", "scrapDark", (0.22, 0.04, 0.12), (0.16, 0.08, 0.28), rotation=(0, -40, 8)),
        mesh("Bit2", "cylinder", "scrap", (-0.18, 0.05, 0.1), (0.12, 0.05, 0.12), rotation=(90, 0, 30)),
        {"name": "Wisp", "position": [0, 0.15, 0], "components": [
            particles(Loop=False, Duration=6, Rate=3, Lifetime=1.6, Speed=0.6, Size=0.25, EndSize=0.9,
                      MaxParticles=12)]}]}


def vehicle_wreck():
    # The burnt-out car: the body sagging on three wheels, burning, then gone after 25 s.
    return {"name": "EnemyVehicleWreck", "components": [{"type": "Strat_FxLifetime", "Lifespan": 25}],
            "children": [
                mesh("Body", "cube", "wreck", (0, 0.5, 0), (1.7, 0.55, 2.8), rotation=(4, 0, 9)),
                mesh("Cabin", "cube", "wreckDark", (0.05, 1.05, 0.55), (1.3, 0.45, 1.0), rotation=(4, 0, 12)),
                mesh("WheelFR", "cylinder", "wreckDark", (0.95, 0.3, 1.1), (0.7, 0.14, 0.7), rotation=(0, 0, 90)),
                mesh("WheelRL", "cylinder", "wreckDark", (-0.95, 0.3, -1.0), (0.7, 0.14, 0.7), rotation=(0, 0, 80)),
                mesh("WheelRR", "cylinder", "wreckDark", (0.95, 0.3, -1.0), (0.7, 0.14, 0.7), rotation=(0, 0, 90)),
                mesh("Axle", "cube", "scrapDark", (-0.9, 0.12, 1.1), (0.3, 0.2, 0.3), shadows=False),
                {"name": "Fire", "template": "DamageFire", "position": [0, 1.0, 0.9]},
                {"name": "Smoke", "template": "DamageSmoke", "position": [0.2, 1.3, -0.4]}]}


# ---- reactions of each unit ----

def piece(name, position, size, color, shape="cube", mass=1, hidden=False):
    # A kinematic body on the Debris layer (it meets only the ground): held in place while the
    # unit lives, thrown at its death. A hidden one is switched on as it is thrown, and costs
    # nothing before.
    o = {"name": name, "layer": "Debris", "position": [round(v, 3) for v in position], "components": [
        {"type": "BoxCollider", "Size": [round(v, 3) for v in size]},
        {"type": "PhysicsBody", "Mass": mass, "IsKinematic": True, "Drag": 0.3, "AngularDrag": 0.5}],
        "children": [mesh("Mesh", shape, color, scale=size, rotation=(90, 0, 0) if shape == "cylinder" else None)]}
    if shape == "cylinder":
        o["children"][0]["scale"] = [size[0], size[2] / 2, size[1]]
    if hidden:
        o["active"] = False
    return o


def walker_pieces(color, dark, s):
    # Chunks switched off inside the body: they burst out of it.
    return [piece("Chunk0", (0.09 * s, 1.12 * s, 0.02 * s), (0.2 * s, 0.2 * s, 0.2 * s), color, hidden=True),
            piece("Chunk1", (-0.09 * s, 1.2 * s, -0.04 * s), (0.18 * s, 0.16 * s, 0.2 * s), dark, hidden=True),
            piece("Chunk2", (0, 1.02 * s, 0.06 * s), (0.22 * s, 0.12 * s, 0.16 * s), "scrap", hidden=True)]


def vehicle_pieces():
    # Cargo on the bed, behind the cabin: it flies off when the car blows.
    return [piece("SpareTire", (0, 1.28, -1.15), (0.62, 0.62, 0.2), "tire", shape="cylinder", mass=2),
            piece("Crate", (0.48, 1.27, -0.55), (0.42, 0.42, 0.42), "propWood", mass=1.5),
            piece("JerryCan", (-0.5, 1.24, -0.6), (0.24, 0.36, 0.34), "team1Dark")]


UNITS_REACTIONS = {
    # bar height, bar scale, coin count, scrap (count, chance), blast, pieces, body to dissolve
    "EnemyWalker": dict(bar=2.45, coins=(1, 3), scrap=((1, 2), 0.6), force=260, shift=(0, 0.6, 0.35),
                        pieces=walker_pieces("enemyWalker", "team1Dark", 1), body="Rig/Body", rad=1.2),
    "BossWalker": dict(bar=4.3, scale=1.5, coins=(10, 14), scrap=((3, 5), 1), force=700, shift=(0, 1.1, 0.6),
                       pieces=walker_pieces("bossWalker", "bossDark", 1.9), body="Rig/Body", rad=2.2,
                       smoke=[(0, 2.6, 0)], every=0.5),
    "BossShooter": dict(bar=3.7, scale=1.4, coins=(10, 14), scrap=((3, 5), 1), force=600, shift=(0, 1, 0.5),
                        pieces=walker_pieces("bossShooter", "bossDark", 1.6), body="Rig/Body", rad=2.0,
                        smoke=[(0, 2.2, -0.3)], every=0.5),
    "EnemyVehicle": dict(bar=2.7, scale=1.2, coins=(3, 5), scrap=((3, 4), 1), force=650, shift=(0, 0.4, 0.2),
                         pieces=vehicle_pieces(), body="Body", rad=2.0, smoke=[(0.3, 1.2, 1.0)],
                         fire=[(-0.2, 1.15, 0.8)], every=0.3, wreck="@EnemyVehicleWreck",
                         off=["../DustL", "../DustR"]),
    "Turret": dict(bar=2.2, smoke=[(0, 1.5, -0.2)], every=0.5),
    "TowerTurret": dict(bar=2.2, smoke=[(0, 1.4, -0.2)], every=0.5),
}


def health_holder(unit):
    # The object that carries the unit's health controller (a tower's is its gun).
    if any(c.get("type") == "Strat_HealthController" for c in unit.get("components", [])):
        return unit
    for c in unit.get("children", []):
        found = health_holder(c)
        if found is not None:
            return found
    return None


def reactions(name):
    """The "Reactions" child for the unit template `name` (a key of UNITS_REACTIONS), to be put
    right under the object that carries the unit's health controller."""
    r = UNITS_REACTIONS[name]
    comps, children = [], []
    bar = {"name": "HealthBar", "template": "HealthBar", "position": [0, r["bar"], 0],
           "override": {"strat_ui_healthbar": {"Owner": "../.."}}}
    if "scale" in r:
        bar["scale"] = r["scale"]
    children.append(bar)
    if "coins" in r:
        drops = [{"Template": "@Coin", "MinMaxCount": list(r["coins"]), "Chance": 1}]
        if "scrap" in r:
            drops.append({"Template": "@Scrap", "MinMaxCount": list(r["scrap"][0]), "Chance": r["scrap"][1]})
        comps.append({"type": "Strat_DropOnDeath", "MyChar": "..", "Drops": drops, "DropRad": r["rad"]})
    if "pieces" in r:
        children.append({"name": "Pieces", "children": r["pieces"]})
        comps.append({"type": "Strat_PhysOnDeath", "HC": "..", "ExplForce": r["force"], "ForceShift": list(r["shift"]),
                      "Bodies": [f"./Pieces/{p['name']}" for p in r["pieces"]]})
    if "body" in r:
        comps.append({"type": "Strat_MaterialDissolver", "Owner": "..", "mRenderer": "../" + r["body"]})
    shown = []
    for i, at in enumerate(r.get("smoke", [])):
        children.append({"name": f"Smoke{i}", "template": "DamageSmoke", "active": False, "position": list(at)})
        shown.append(f"./Smoke{i}")
    for i, at in enumerate(r.get("fire", [])):
        children.append({"name": f"Fire{i}", "template": "DamageFire", "active": False, "position": list(at)})
        shown.append(f"./Fire{i}")
    if shown:
        comps.append({"type": "Strat_EnableObjectsOnHealthDrop", "HC": "..", "Objects": shown,
                      "EnableEveryPercentMissing": r["every"]})
    if "off" in r:
        comps.append({"type": "Strat_DisableOnDeath", "Owner": "..", "ToDisable": r["off"]})
    if "wreck" in r:
        comps.append({"type": "Strat_ReplaceOnDeath", "Owner": "..", "ReplTemplate": r["wreck"], "Delay": 2})
    return {"name": "Reactions", "components": comps, "children": children}


def add_reactions(unit):
    """Adds the reactions of the unit template dict `unit` (by its name) and returns it; a unit
    that already has them is left as it is."""
    holder = health_holder(unit)
    if holder is None or unit["name"] not in UNITS_REACTIONS:
        return unit
    kids = holder.setdefault("children", [])
    if not any(c.get("name") == "Reactions" for c in kids):
        kids.append(reactions(unit["name"]))
    return unit


# ---- the scene ----

def shipped_has_reactions(name):
    with open(os.path.join(UNITS, name + ".json"), encoding="utf-8") as f:
        unit = json.load(f)
    holder = health_holder(unit)
    return holder is not None and any(c.get("name") == "Reactions" for c in holder.get("children", []))


def placed(name, template, position, yaw=0):
    o = {"name": name, "template": template, "position": list(position), "rotation": [0, yaw, 0]}
    if not shipped_has_reactions(template):
        o["children"] = [reactions(template)]  # the units here carry their health on the root
    return o


def reactions_test():
    # Three player turrets hold a line; walkers and a car come within reach and fight it out.
    # Coins and scrap fall around the dead, the car smokes, burns and leaves its wreck.
    tilt, distance = CAMERA_TILT, 21
    look = (0, 0, 3.5)
    offset = [0, round(distance * math.sin(math.radians(tilt)), 3),
              round(look[2] - distance * math.cos(math.radians(tilt)), 3)]
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        make_scenes.main_camera(offset, tilt),
        make_scenes.test_game_manager([5, 10, 15]),
        make_scenes.ground((60, 60), (8, 8)),
        {"name": "Turrets", "children": [placed(f"Turret{i}", "Turret", (x, 0, -1.5)) for i, x in
                                         enumerate((-3, 0, 3))]},
        {"name": "Enemies", "children": [
            placed("Walker0", "EnemyWalker", (-3.2, 0, 7), 180),
            placed("Walker1", "EnemyWalker", (-0.8, 0, 8.5), 180),
            placed("Walker2", "EnemyWalker", (1.2, 0, 6.5), 170),
            placed("Vehicle", "EnemyVehicle", (3, 0, 10.5), 195)]}]}


def main():
    write(FX, "HealthBar", health_bar())
    write(FX, "DamageSmoke", damage_smoke())
    write(FX, "DamageFire", damage_fire())
    write(FX, "Scrap", scrap())
    write(UNITS, "EnemyVehicleWreck", vehicle_wreck())
    write(SCENES, "ReactionsTest", reactions_test())


if __name__ == "__main__":
    main()

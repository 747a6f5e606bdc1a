#!/usr/bin/env python3
"""Writes the three levels of the first mission into content/scenes: Mission1_Level1 "Outpost",
Mission1_Level2 "Crossing" and Mission1_Level3 "Fortress".

Every level runs along +Z: the player's base and the starting pile at the near end, then one
region after another (start mark on the road, guards, a camp with its flag and two gates the
waves come out of), the road line from the base through every camp. Guards and waves walk
back to just short of the start mark, so the fight comes to the player. Prices are set here, on
the copies of the pay zones. Run from the repository root; edit and re-run.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_scenes import SCENES, part, write  # noqa: E402
from make_regions import road_stretches  # noqa: E402

TILT, DISTANCE = 55, 20
WALKER_HP = 60
# A walker's burst is 3 shots every 1.1 s: at 1.5 a shot about 4 damage a second, so three of
# them take the character's 100 down in some 8 s of standing in their fire.

PRICE_SOLDIER, PRICE_TURRET, PRICE_WALL, PRICE_PLANE, PRICE_REPAIR = 10, 15, 10, 20, 15


def points(name, pts, pos=None):
    o = {"name": name, "components": [{"type": "MovePath", "Points": [f"./P{i}" for i in range(len(pts))]}],
         "children": [{"name": f"P{i}", "position": [x, 0, z]} for i, (x, z) in enumerate(pts)]}
    if pos:
        o["position"] = list(pos)
    return o


def walkers(spawner, count, first, cooldown=1.6, health=WALKER_HP, damage=1.5):
    return {"Enemy": "@EnemyWalker", "Count": count, "SpawnCooldown": cooldown, "FirstSpawnDelay": first,
            "Health": health, "Damage": damage, "Spawner": spawner, "StartRad": 1.2}


def cars(spawner, count, first, health=120, damage=1.5):
    return {"Enemy": "@EnemyVehicle", "Count": count, "SpawnCooldown": 6, "FirstSpawnDelay": first,
            "Health": health, "Damage": damage, "Spawner": spawner, "StartRad": 0.5}


def priced(template, name, pos, zone, cost, rot=None, label="Sign/Price/Value:UiText", extra=None):
    # A copy of a bought thing with its price set on its pay zone and written on its sign.
    o = {"name": name, "template": template, "position": list(pos),
         "override": {f"{zone}:Strat_PayZone": {"Cost": cost}, f"{zone}/{label}": {"Text": str(cost)}}}
    if rot:
        o["rotation"] = list(rot)
    if extra:
        o["override"].update(extra)
    return o


def camp(name, z, enemy=True, active=True):
    # Tents, crates and a watch tower: red while the enemy holds it, blue once it is taken.
    dark, light = ("team1Dark", "team1") if enemy else ("team0Dark", "team0")
    o = {"name": name, "position": [0, 0, z], "children": [
        part("TentL", "cube", (-5, 0.9, -1.5), (2.6, 1.8, 2.2), dark),
        part("TentR", "cube", (5, 0.9, -1), (2.2, 1.6, 2.6), dark),
        part("Tower", "cylinder", (-3.2, 1.6, 3), (0.9, 1.6, 0.9), light),
        part("CrateA", "cube", (3, 0.45, 2.5), 0.9, light),
        part("CrateB", "cube", (3.7, 0.35, 3.3), 0.7, "propWood")]}
    if not enemy:
        # A taken camp is a forward base: two soldiers of the player's hold it, also when the
        # level resumes there from its checkpoint with nothing carried.
        o["children"] += [{"name": f"Garrison{k}", "template": "Soldier", "position": [x, 0, -3], "rotation": [0, 0, 0]}
                          for k, x in enumerate((-1.8, 1.8))]
    if not active:
        o["active"] = False
    return o


def forward_base(c):
    # A taken camp trains soldiers too: a level resumed there is not a walk back to the base.
    c["children"].append(priced("Barracks", "Barracks", (9, 0, -2), "PayZone", PRICE_SOLDIER))
    return c


def region(i, z0, guards, waves, gates, boss=None, extra=None, wave_parts=None, trigger=None, ally_extra=None,
           start_time=3, downtime=6, enemy_extra=None):
    """One region: start mark at z0 on the road, guards ahead of it, the camp 14 on with its flag
    at 12, the gates 17 on to the sides. `gates` are x offsets of the spawners; each gate's route
    ends 5 m short of the start mark, in front of the player who stood there to start the fight.
    `waves` are lists of entry makers taking the gate paths; `boss` is {"hp", "shooter",
    "shooterHp"}: a walker boss, with a shooter in the camp when "shooter" is set. Listeners of
    the region's waves go in `wave_parts` (on the Waves object, so they start with it)."""
    name = f"Region{i}"
    at = f"/{name}"
    gate_children, gate_names = [], []
    for k, x in enumerate(gates):
        gname = f"Gate{k}"
        gate_names.append(f"{at}/{gname}")
        route = [(x, z0 + 16), (x * 0.5, z0 + 9), (0, z0 + 5)]
        gate_children += [
            {"name": gname, "template": "EnemySpawner", "position": [x, 0, z0 + 17], "rotation": [0, 180, 0],
             "override": {"EnemySpawner": {"MovePath": f"{at}/Route{k}"}}},
            points(f"Route{k}", route)]
    wave_list = [{"WaveContent": [w(gate_names) for w in wave]} for wave in waves]
    comp = {"type": "Region", "RegionWaves": f"{at}/Waves",
            "RegionEnemyObjects": [f"{at}/Camp", f"{at}/StartTrigger"] + [g for g in gate_names] + (enemy_extra or []),
            "RegionAllyObjects": [f"{at}/AllyCamp"] + (ally_extra or []), "AfterWavesCompleted": [],
            "PlayerBase": f"{at}/AllyCamp",
            "EnemiesInRegion": [f"{at}/Guard{k}" for k in range(len(guards))],
            "BaseAttackPath": f"{at}/AttackPath", "FlagTriggerCollider": f"{at}/Flag",
            "PlayerStartPoint": f"{at}/PlayerStart", "RoadLine": "/RoadLine", "RedLineID": i + 2,
            "GreenLineID": i + 2}
    children = [
        {"name": "StartTrigger", "template": "StartTrigger", "position": [0, 0, z0],
         "override": {"PlayerTriggerStartWave": dict({"MyRegion": at}, **(trigger or {}))}},
        {"name": "PlayerStart", "position": [0, 0, z0 + 9]},
        points("AttackPath", [(0, z0 + 10), (0, z0 + 5)]),
        *[{"name": f"Guard{k}", "template": "EnemyWalker", "position": [x, 0, z0 + dz], "rotation": [0, 180, 0],
           "override": {"Strat_BaseGunnerEnemy": {"enabled": False}, "Strat_BaseWeapon": {"Damage": 1.5},
                        "Strat_HealthController": {"enabled": False, "MaxHealth": WALKER_HP}}}
          for k, (x, dz) in enumerate(guards)],
        camp("Camp", z0 + 14),
        forward_base(camp("AllyCamp", z0 + 14, enemy=False, active=False)),
        {"name": "Flag", "template": "Flag", "position": [0, 0, z0 + 12],
         "override": {"FlagScript": {"MyRegion": at, "roadLine": "/RoadLine", "nextRegionNum": i + 2}}},
        *gate_children,
        {"name": "Waves", "active": False, "components": [
            {"type": "Strat_WaveSystem", "StartTime": start_time, "DowntimeTime": downtime, "roadLine": "/RoadLine",
             "nextRegionNum": i + 2, "Waves": wave_list}] + (wave_parts or [])}]
    if boss:
        # The walker takes the shooter's place in the camp when it is sent out.
        # Shells and grenades hit hard: at the templates' 18 and 14 two volleys fell the character.
        hp = boss.get("hp", 400)
        off = {"Strat_BaseGunnerEnemy": {"enabled": False}, "Strat_BaseWeapon": {"Damage": boss.get("damage", 8)},
               "Strat_HealthController": {"enabled": False, "MaxHealth": hp}}
        children.append({"name": "BossWalker", "template": "BossWalker", "active": False,
                         "position": [0, 0, z0 + 16], "rotation": [0, 180, 0], "override": off})
        comp["RegionBossWalker"] = f"{at}/BossWalker"
        if boss.get("shooter"):
            off2 = {"Strat_BaseGunnerEnemy": {"enabled": False},
                    "Strat_GrenadeLauncher": {"Damage": boss.get("shooterDamage", 7)},
                    "Strat_HealthController": {"enabled": False, "MaxHealth": boss.get("shooterHp", 300)}}
            children.append({"name": "BossShooter", "template": "BossShooter", "position": [0, 0, z0 + 16],
                             "rotation": [0, 180, 0], "override": off2})
            comp["RegionBossShooter"] = f"{at}/BossShooter"
    children += extra or []
    return {"name": name, "components": [comp], "children": children}


def road(stops):
    pts, ends, tiling = road_stretches(stops, 0.8, 7)
    path = points("RoadPath", pts)
    line = {"name": "RoadLine", "template": "RoadLine", "override": {
        "RoadLine": {"path": "/RoadPath", "endPointsRegions": ends, "materialTilingForRegions": tiling}}}
    return [path, line]


def ground(z_min, z_max, half_width=20, blockers=()):
    length = z_max - z_min
    g = {"name": "Ground", "static": True, "layer": "Ground", "position": [0, -0.5, (z_min + z_max) / 2],
         "scale": [2 * half_width, 1, length],
         "components": [{"type": "BoxCollider"}, {"type": "NavGeometry"},
                        {"type": "MeshRenderer", "Mesh": "cube", "Color": "ground", "Texture": "grass",
                         "TextureTiling": [half_width / 5, length / 5], "CastShadows": False}]}
    return [g, *blockers]


def block(name, pos, size, color, children=None):
    # Level geometry the units walk around: a solid box, cut out of the navigation mesh.
    o = {"name": name, "static": True, "layer": "Ground", "position": list(pos), "components": [
        {"type": "BoxCollider", "Size": list(size)},
        {"type": "NavGeometry", "Kind": "Blocking", "Shape": "Box", "Size": list(size)}],
        "children": [part("Mesh", "cube", (0, 0, 0), size, color)] + (children or [])}
    return o


def base(z=-7):
    return {"name": "StartingBase", "position": [0, 0, z], "children": [
        part("Hall", "cube", (0, 0.9, 0), (4, 1.8, 2.5), "team0"),
        part("Roof", "cube", (0, 1.95, 0), (4.4, 0.3, 2.9), "team0Dark"),
        part("Mast", "cylinder", (2.6, 1.8, 0.6), (0.08, 1.8, 0.08), "propMetal"),
        part("Pennant", "cube", (3.05, 3.3, 0.6), (0.8, 0.45, 0.04), "team0Light")]}


def header(regions, cap_flag):
    offset = [0, round(DISTANCE * math.sin(math.radians(TILT)), 3), round(-DISTANCE * math.cos(math.radians(TILT)), 3)]
    camera = [
        {"name": "Main Camera", "tag": "MainCamera", "position": offset, "rotation": [TILT, 0, 0],
         "components": [{"type": "Camera", "FieldOfView": 50, "BackgroundColor": "sky"}]},
        {"name": "LevelCamera", "position": offset, "rotation": [TILT, 0, 0],
         "components": [{"type": "CameraRig", "Follow": "/Character", "FollowOffset": offset, "FieldOfView": 50,
                         "Damping": 0.25}]}]
    tail = [
        # Key N wins the level at once: for trying the campaign out.
        {"name": "Level", "components": [{"type": "DebugLevelWin", "WinKey": "N"}]},
        {"name": "GameSceneManager", "components": [
            {"type": "GameSceneManager", "Regions": [f"/Region{i}" for i in range(regions)],
             "CoinsTemplate": "@Coin", "StartingCoinsPile": "/StartingCoinsPile", "StartingBase": "/StartingBase"}]},
        {"name": "HealHub", "components": [{"type": "Strat_HealOnEndWave"}]},
        {"name": "LevelHUD", "template": "LevelHUD", "override": {
            "Strat_LevelManager": {"ViewCamera": "/LevelCamera"},
            "Hud/Progress:Strat_UIConditionSlider": {"regionsCount": regions},
            "Hud/CaptureWidget:Strat_ui_CapWidget": {"Cap": cap_flag}}}]
    return camera, tail


def character():
    # The character heals 10 + 25 % of its maximum at every wave's end, with the shipped glow.
    return [{"name": "Character", "template": "Character", "position": [0, 0, 0],
             "children": [{"name": "HealFx", "template": "HealFx"}],
             "override": {"Strat_HealthController": {"HealFX": "./HealFx"}}},
            {"name": "CharacterHealer", "components": [
                {"type": "Strat_HealOnWaveEnd", "Owner": "/Character", "HealPercent": 25, "HealFlat": 10}]}]


def win(auto=True):
    return {"name": "Win", "active": False, "components": [
        {"type": "GatherTroopsAndWin", "WinScreenDelay": 2, "SceneChangeDelay": 6, "AutoChangeScene": auto}]}


def gate_wall(z, gap=3.0, half_width=20, color="propStone", name="Fence", height=1.4):
    # A wall across the field with an opening for the road.
    seg = half_width - gap
    cx = gap + seg / 2
    return [block(f"{name}L", (-cx, height / 2, z), (seg, height, 0.8), color),
            block(f"{name}R", (cx, height / 2, z), (seg, height, 0.8), color)]


def gate_posts(z, gap=3.0, name="GatePosts"):
    # Two posts and no lintel: from the game camera a beam over the road hides whoever walks
    # under it.
    return {"name": name, "position": [0, 0, z], "children": [
        part("PostL", "cube", (-gap - 0.4, 1.5, 0), (0.8, 3, 1.1), "propWood"),
        part("PostR", "cube", (gap + 0.4, 1.5, 0), (0.8, 3, 1.1), "propWood"),
        part("CapL", "cube", (-gap - 0.4, 3.1, 0), (1.1, 0.25, 1.4), "team0Dark"),
        part("CapR", "cube", (gap + 0.4, 3.1, 0), (1.1, 0.25, 1.4), "team0Dark")]}


# ---- Level 1: Outpost ----

def outpost():
    z0s = [10, 40]
    camera, tail = header(2, "/Region0/Flag")
    # The first camp is gentle: the pile buys a soldier and a tower before it, or not.
    r0 = region(0, z0s[0], guards=[(-2.5, 9), (2.5, 9)], gates=[-7, 7], downtime=8, waves=[
        [lambda g: walkers(g[0], 2, 2, 2.5, damage=1)],
        [lambda g: walkers(g[1], 2, 2, 2.5, damage=1), lambda g: cars(g[0], 1, 8, damage=1)],
        [lambda g: walkers(g[0], 2, 2, 2.5, damage=1), lambda g: walkers(g[1], 2, 4, 2.5, damage=1)],
        [lambda g: walkers(g[1], 3, 2, 2.5, damage=1), lambda g: cars(g[0], 1, 6, damage=1)]])
    # The first level's bosses are the first a player meets: they hit softly.
    r1 = region(1, z0s[1], guards=[(-3, 9), (3, 9)], gates=[-7, 7], downtime=8,
                boss={"shooter": True, "hp": 300, "shooterHp": 200, "damage": 4, "shooterDamage": 4},
                waves=[[lambda g: walkers(g[0], 2, 2, damage=1), lambda g: walkers(g[1], 1, 3, damage=1)],
                       [lambda g: walkers(g[0], 2, 2, 1.4, damage=1), lambda g: walkers(g[1], 2, 4, damage=1)],
                       [lambda g: walkers(g[0], 3, 2, 2, damage=1), lambda g: cars(g[1], 1, 6, damage=1)],
                       [lambda g: walkers(g[0], 3, 2, 2, damage=1), lambda g: walkers(g[1], 3, 3, 2, damage=1)]],
                ally_extra=["/Win"])
    objects = camera + ground(-14, 66, blockers=gate_wall(32)) + [
        gate_posts(32),
        *character(),
        base(),
        {"name": "StartingCoinsPile", "position": [2.2, 0, -4]},
        priced("Barracks", "Barracks", (-6, 0, -4), "PayZone", PRICE_SOLDIER),
        priced("TurretBuilding", "TurretBuilding", (-3.5, 0, 8), "PayZone", PRICE_TURRET),
        priced("Wall", "Wall", (4.5, 0, 14), "PayZone", PRICE_WALL),
        *road([-2, z0s[0] + 12, z0s[1] + 12, 62]),
        r0, r1, win()] + tail
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": objects}


# ---- Level 2: Crossing ----

def river(z, gap=3.0, half_width=20):
    # Water across the field, walked over only on the bridge in the middle.
    seg = half_width - gap
    cx = gap + seg / 2
    out = []
    for side, x in (("L", -cx), ("R", cx)):
        o = {"name": f"River{side}", "static": True, "layer": "Ground", "position": [x, 0.02, z], "components": [
            {"type": "BoxCollider", "Center": [0, 0.5, 0], "Size": [seg, 1, 5]},
            {"type": "NavGeometry", "Kind": "Blocking", "Shape": "Box", "Center": [0, 0.5, 0], "Size": [seg, 1, 5]}],
            "children": [
                {"name": "Water", "position": [0, 0, 0], "scale": [seg, 1, 5],
                 "components": [{"type": "MeshRenderer", "Mesh": "plane", "Color": "water", "Decal": True}]}]}
        out.append(o)
    bridge = {"name": "Bridge", "position": [0, 0, z], "children": [
        {"name": "Deck", "position": [0, 0.03, 0], "scale": [2 * gap, 1, 6.4],
         "components": [{"type": "MeshRenderer", "Mesh": "plane", "Color": "propWood", "Decal": True}]},
        part("RailL", "cube", (-gap + 0.15, 0.45, 0), (0.2, 0.9, 6.4), "propWood"),
        part("RailR", "cube", (gap - 0.15, 0.45, 0), (0.2, 0.9, 6.4), "propWood")]}
    return out + [bridge]


def crossing():
    z0s = [10, 42, 74]
    camera, tail = header(3, "/Region0/Flag")
    r0 = region(0, z0s[0], guards=[(-2.5, 9), (2.5, 9)], gates=[-7, 7], waves=[
        [lambda g: walkers(g[0], 3, 2)],
        [lambda g: walkers(g[1], 3, 2), lambda g: walkers(g[0], 1, 6)]])
    r1 = region(1, z0s[1], guards=[(-3, 9), (0, 11), (3, 9)], gates=[-7, 7], waves=[
        [lambda g: walkers(g[0], 2, 2), lambda g: cars(g[1], 1, 4)],
        [lambda g: walkers(g[0], 3, 2, 1.4), lambda g: walkers(g[1], 3, 3, 1.4)]])
    r2 = region(2, z0s[2], guards=[(-3, 9), (3, 9)], gates=[-7, 7], boss={"hp": 300, "damage": 3},
                waves=[[lambda g: walkers(g[0], 3, 2), lambda g: walkers(g[1], 2, 3)],
                       [lambda g: cars(g[0], 1, 2), lambda g: walkers(g[1], 3, 3, 1.4)],
                       [lambda g: walkers(g[0], 3, 2, 1.2), lambda g: walkers(g[1], 3, 2, 1.2)]],
                ally_extra=["/Win"])
    # Two soldiers wait by the base to be picked up and carried to the fight.
    carriable = {"name": "Carriable", "children": [
        {"name": f"Soldier{k}", "template": "Soldier", "position": [x, 0, 4]} for k, x in enumerate((-3.2, -4.6))]}
    objects = camera + ground(-16, 100, blockers=river(34)) + [
        *character(),
        base(),
        {"name": "StartingCoinsPile", "position": [2.2, 0, -4]},
        carriable,
        {"name": "Vehicle", "template": "PlayerVehicle", "position": [3.6, 0, 3]},
        priced("Airfield", "Airfield", (9, 0, -12), "PayZone", PRICE_PLANE, label="Sign/Price:UiText"),
        {"name": "RepairBay", "template": "RepairBay", "position": [3.8, 0, 13],
         "override": {"PayZone:Strat_PayZone": {"Cost": PRICE_REPAIR}}},
        priced("Barracks", "Barracks", (-6.5, 0, -4), "PayZone", PRICE_SOLDIER),
        *road([-2, z0s[0] + 12, z0s[1] + 12, z0s[2] + 12, 94]),
        r0, r1, r2, win()] + tail
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": objects}


# ---- Level 3: Fortress ----

def fortress():
    z0s = [10, 40, 76]
    camera, tail = header(3, "/Region0/Flag")
    at1 = "/Region1"
    # Region 1 starts with a fly-over of its camp; once its waves are beaten the fortress gate
    # opens and the tower plot before it takes coins.
    fly = {"name": "FlyOver", "active": False, "components": [
        {"type": "ShowCameraAndEnableObjects", "LookTarget": f"{at1}/Camp", "ViewCamera": "/LevelCamera",
         "CamTarget": "/CamTarget", "EnableAtFocus": [f"{at1}/Camp/Beacon"], "MyRegion": at1}]}
    beacon_fix = {"name": "Beacon", "active": False, "children": [
        part("Light", "sphere", (-3.2, 3.8, 3), 0.8, "team1Light")]}
    after = [{"type": "DisableObjectOnWaveCompleted", "ToDisable": ["/Fortress/GateBarrier"]},
             {"type": "EnableObjectOnWaveCompleted", "ToEnable": ["/Fortress/GateOpen"]},
             {"type": "ActivateColliderOnWavesCompleted", "ToEnable": "/Fortress/Tower/PayZone"}]
    r0 = region(0, z0s[0], guards=[(-2.5, 9), (2.5, 9)], gates=[-7, 7], waves=[
        [lambda g: walkers(g[0], 3, 2, 2.5, damage=1)],
        [lambda g: walkers(g[1], 2, 2, 2.5, damage=1), lambda g: cars(g[0], 1, 8, damage=1)]])
    # The gate is also the region's own: a level resumed past region 1 finds it open.
    r1 = region(1, z0s[1], guards=[(-3, 9), (3, 9)], gates=[-7, 7], wave_parts=after,
                enemy_extra=["/Fortress/GateBarrier"], ally_extra=["/Fortress/GateOpen"],
                trigger={"Cutscene": True, "EnableObjects": [f"{at1}/FlyOver"]}, extra=[fly],
                waves=[[lambda g: walkers(g[0], 3, 2), lambda g: walkers(g[1], 2, 4)],
                       [lambda g: walkers(g[0], 2, 2), lambda g: cars(g[1], 1, 3)]])
    for c in r1["children"]:
        if c["name"] == "Camp":
            c["children"].append(beacon_fix)
    r2 = region(2, z0s[2], guards=[(-3, 9), (3, 9)], gates=[-7, 7],
                boss={"shooter": True, "hp": 420, "shooterHp": 300, "damage": 5, "shooterDamage": 5},
                waves=[[lambda g: walkers(g[0], 3, 2), lambda g: walkers(g[1], 3, 3)],
                       [lambda g: cars(g[0], 1, 2), lambda g: walkers(g[1], 3, 3, 1.4)]],
                ally_extra=["/Win"])
    gate_z = 66
    fortress_parts = {"name": "Fortress", "children": [
        # The barrier closes the gate until region 1's waves are beaten; a navigation obstacle,
        # so walkers and the character find the way once it is gone.
        {"name": "GateBarrier", "layer": "Ground", "position": [0, 0, gate_z], "components": [
            {"type": "BoxCollider", "Center": [0, 1, 0], "Size": [6, 2, 0.8]},
            {"type": "NavObstacle", "Shape": "Box", "Center": [0, 1, 0], "Size": [6, 2, 0.8]}],
            "children": [part(f"Bar{k}", "cube", (x, 1, 0), (0.9, 2, 0.5), "team1Dark" if k % 2 else "metalDark")
                         for k, x in enumerate((-2.5, -1.5, -0.5, 0.5, 1.5, 2.5))]},
        {"name": "GateOpen", "active": False, "position": [0, 0, gate_z], "children": [
            part("DoorL", "cube", (-3.4, 1, -1.4), (0.4, 2, 2.6), "metalDark"),
            part("DoorR", "cube", (3.4, 1, -1.4), (0.4, 2, 2.6), "metalDark")]},
        gate_posts(gate_z, name="Arch"),
        priced("TurretBuilding", "Tower", (-3.4, 0, gate_z - 3.5), "PayZone", PRICE_TURRET,
               extra={"PayZone:BoxCollider": {"enabled": False}})]}
    objects = camera + ground(-14, 104, blockers=gate_wall(gate_z, height=2.6, name="Rampart")) + [
        *character(),
        {"name": "CamTarget"},
        base(),
        {"name": "StartingCoinsPile", "position": [2.2, 0, -4]},
        priced("Barracks", "Barracks", (-6, 0, -4), "PayZone", PRICE_SOLDIER),
        priced("TurretBuilding", "TurretBuilding", (-3.5, 0, 8), "PayZone", PRICE_TURRET),
        priced("Wall", "Wall", (4.5, 0, 14), "PayZone", PRICE_WALL),
        fortress_parts,
        *road([-2, z0s[0] + 12, z0s[1] + 12, z0s[2] + 12, 98]),
        r0, r1, r2, win(auto=False)] + tail
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": objects}


def write_levels():
    write("Mission1_Level1", outpost(), SCENES)
    write("Mission1_Level2", crossing(), SCENES)
    write("Mission1_Level3", fortress(), SCENES)


if __name__ == "__main__":
    write_levels()

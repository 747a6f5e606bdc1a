#!/usr/bin/env python3
"""Writes the region templates into content/templates/level (the flag, the start-trigger floor
mark, the road line, an enemy spawner) and the scene RegionsTest: two regions taken one after
the other, with guards, waves, flags, start marks and the road between them.

Run from the repository root; edit and re-run.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from make_scenes import camera_offset, ground, level_camera, main_camera, test_game_manager, write, SCENES, TEMPLATES  # noqa: E402

LEVEL = os.path.join(TEMPLATES, "level")


def mesh(name, shape, color, pos=(0, 0, 0), scale=1, rot=None, children=None, **extra):
    o = {"name": name, "position": list(pos), "scale": scale if isinstance(scale, (int, float)) else list(scale),
         "components": [dict({"type": "MeshRenderer", "Mesh": shape, "Color": color}, **extra)]}
    if rot:
        o["rotation"] = list(rot)
    if children:
        o["children"] = children
    return o


def flag():
    # The volume is switched on by the region once its fight is won. The capture point beside the
    # flag feeds the HUD's capture bar at the flag's own pace.
    def cloth(name, color, pos, active=True):
        o = {"name": name, "position": list(pos), "children": [
            mesh("Cloth", "cube", color, (0.55, 0, 0), (1.0, 0.62, 0.05))]}
        if not active:
            o["active"] = False
        return o
    return {"name": "Flag", "layer": "Zones", "components": [
        {"type": "BoxCollider", "enabled": False, "IsTrigger": True, "Center": [0, 1, 0], "Size": [5, 2, 5]},
        {"type": "FlagScript", "EnemyFlag": "./EnemyFlag", "PlayerFlag": "./PlayerFlag", "UpPos": "./UpPos",
         "DownPos": "./DownPos", "CaptureSpeed": 1},
        {"type": "Strat_CapPoint", "MyTeam": 1, "CapSpeedPerUnit": 1, "CapSpeedMax": 1, "CapDegradation": 1}],
        "children": [
            mesh("Ring", "plane", "captureRing", (0, 0.02, 0), (5, 1, 5), Texture="ring", Decal=True),
            mesh("Base", "cylinder", "propMetal", (0, 0.1, 0), (0.5, 0.1, 0.5)),
            mesh("Pole", "cylinder", "propMetal", (0, 1.6, 0), (0.1, 1.6, 0.1)),
            mesh("Knob", "sphere", "coin", (0, 3.25, 0), 0.2),
            {"name": "UpPos", "position": [0, 2.85, 0]},
            {"name": "DownPos", "position": [0, 0.55, 0]},
            cloth("EnemyFlag", "team1", (0, 2.85, 0)),
            cloth("PlayerFlag", "team0", (0, 0.55, 0), active=False)]}


def start_trigger():
    # A square on the floor that fills while the character stands on it.
    return {"name": "StartTrigger", "layer": "Zones", "components": [
        {"type": "BoxCollider", "IsTrigger": True, "Center": [0, 1, 0], "Size": [3, 2, 3]},
        {"type": "PlayerTriggerStartWave", "FillImg": "./Mark/Fill", "fillSpeed": 2, "DisableObjects": ["./Mark"]}],
        "children": [{"name": "Mark", "position": [0, 0.03, 0], "rotation": [90, 0, 0], "components": [
            {"type": "Canvas", "Mode": "WorldSpace"},
            {"type": "UiRect", "AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5], "Size": [1, 1]}], "children": [
            {"name": "Back", "components": [
                {"type": "UiRect", "AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5], "Size": [3, 3]},
                {"type": "UiImage", "Color": "startMark", "Texture": "rounded", "RaycastTarget": False}]},
            {"name": "Fill", "components": [
                {"type": "UiRect", "AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5], "Size": [2.6, 2.6]},
                {"type": "UiImage", "Color": "startMarkFill", "Texture": "rounded", "FillAmount": 0,
                 "FillMethod": "Vertical", "RaycastTarget": False}]}]}]}


def road_material(color):
    return {"Color": color, "Texture": "arrows", "TextureTiling": [1, 1], "Unlit": True, "Transparent": True}


def road_line():
    # The scene gives the path and where each region's stretch begins on it.
    return {"name": "RoadLine", "components": [
        dict({"type": "LineRenderer", "Width": 1.2, "Alignment": "Ground"}, **road_material("roadRed")),
        {"type": "RoadLine", "lRenderer": ".", "offsetDelta": -1, "greenMaterial": road_material("roadGreen"),
         "redMaterial": road_material("roadRed")}]}


# ---- the test scene ----
# (the wave gate, templates/level/EnemySpawner.json, comes from tools/make_scenes.py)

def points(name, pts):
    return {"name": name, "components": [{"type": "MovePath", "Points": [f"./P{i}" for i in range(len(pts))]}],
            "children": [{"name": f"P{i}", "position": [x, 0, z]} for i, (x, z) in enumerate(pts)]}


def region(i, z0):
    # One camp: the start mark at z0, guards and the flag further on, a spawner off to the side.
    name = f"Region{i}"
    at = f"/{name}"
    side = 9 if i % 2 == 0 else -9
    guards = [(-3, z0 + 11), (3, z0 + 11)]
    wave = {"Enemy": "@EnemyWalker", "Count": 2, "SpawnCooldown": 1.5, "FirstSpawnDelay": 1, "Health": 40,
            "Damage": 3, "Spawner": f"{at}/Spawner", "StartRad": 1}
    return {"name": name, "components": [
        {"type": "Region", "RegionWaves": f"{at}/Waves", "RegionEnemyObjects": [f"{at}/Camp", f"{at}/StartTrigger"],
         "RegionAllyObjects": [f"{at}/AllyBase"], "AfterWavesCompleted": [], "PlayerBase": f"{at}/AllyBase",
         "EnemiesInRegion": [f"{at}/Guard{k}" for k in range(len(guards))],
         "BaseAttackPath": f"{at}/AttackPath", "FlagTriggerCollider": f"{at}/Flag",
         "PlayerStartPoint": f"{at}/PlayerStart", "RoadLine": "/RoadLine", "RedLineID": i + 2,
         "GreenLineID": i + 2}],
        "children": [
            {"name": "StartTrigger", "template": "StartTrigger", "position": [0, 0, z0],
             "override": {"PlayerTriggerStartWave": {"MyRegion": at}}},
            {"name": "PlayerStart", "position": [0, 0, z0 + 2]},
            points("AttackPath", [(0, z0 + 10), (0, z0 + 3), (0, z0 - 4)]),
            *[{"name": f"Guard{k}", "template": "EnemyWalker", "position": [x, 0, z], "rotation": [0, 180, 0],
               "override": {"Strat_BaseGunnerEnemy": {"enabled": False},
                            "Strat_HealthController": {"enabled": False, "MaxHealth": 40}}}
              for k, (x, z) in enumerate(guards)],
            {"name": "Camp", "position": [0, 0, z0 + 15], "children": [
                mesh("Tent", "cube", "team1Dark", (-4, 0.9, 0), (2.4, 1.8, 2)),
                mesh("Crate", "cube", "team1", (4, 0.5, 0.5), 1)]},
            {"name": "AllyBase", "active": False, "position": [0, 0, z0 + 15], "children": [
                mesh("Tent", "cube", "team0Dark", (-4, 0.9, 0), (2.4, 1.8, 2)),
                mesh("Crate", "cube", "team0", (4, 0.5, 0.5), 1)]},
            {"name": "Flag", "template": "Flag", "position": [0, 0, z0 + 12],
             "override": {"FlagScript": {"MyRegion": at, "roadLine": "/RoadLine", "nextRegionNum": i + 2}}},
            {"name": "Spawner", "template": "EnemySpawner", "position": [side, 0, z0 + 16],
             "override": {"EnemySpawner": {"MovePath": f"{at}/SpawnPath"}}},
            points("SpawnPath", [(side, z0 + 16), (side / 2, z0 + 8), (0, z0 - 2)]),
            {"name": "Waves", "active": False, "components": [
                {"type": "Strat_WaveSystem", "StartTime": 2, "DowntimeTime": 3, "roadLine": "/RoadLine",
                 "nextRegionNum": i + 2, "Waves": [{"WaveContent": [wave]}]}]}]}


def road_stretches(stops, sway, period):
    # Points laid from the far end back to the level's start (a gentle curve of `sway` units every
    # 2π·`period`): stretch i (towards region i - 1) begins at endPointsRegions[i], and those fall
    # as i grows. Returns the points, those indices and each stretch's texture tiling.
    pts, ends = [], []
    for k in range(len(stops) - 1, 0, -1):
        ends.append(len(pts))
        a, b = stops[k], stops[k - 1]
        n = max(2, int(abs(a - b) / 2.5))
        # Both ends of every stretch, so a stretch drawn alone meets the next.
        for j in range(n + 1):
            z = a + (b - a) * j / n
            pts.append((round(sway * math.sin(z / period), 2), round(z, 2)))
    ends.append(len(pts))
    ends.reverse()
    lengths = [abs(stops[k] - stops[k - 1]) for k in range(1, len(stops))]
    # The path runs towards the start, so a negative tiling turns the arrows to the next region
    # (and a negative scroll moves them that way): one arrow every 2 units.
    return pts, ends, [-round(length / 2.0, 2) for length in lengths]


def road_path(region_starts, end):
    return road_stretches([-1.5] + [z + 12 for z in region_starts] + [end], 1.2, 6)


def regions_test():
    tilt, distance = 55, 22
    offset = camera_offset(distance, tilt)
    starts = [6, 30]
    pts, ends, tiling = road_path(starts, 56)
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        main_camera(offset, tilt),
        level_camera(offset, tilt),
        test_game_manager([5, 10, 15], ["@PickableSoldier"]),
        ground((44, 76), (8, 14), 24),
        {"name": "Character", "template": "Character", "position": [0, 0, 0]},
        {"name": "StartingBase", "position": [0, 0, -6], "children": [
            mesh("Hall", "cube", "team0", (0, 0.9, 0), (4, 1.8, 2.5)),
            mesh("Roof", "cube", "team0Dark", (0, 1.95, 0), (4.4, 0.3, 2.9))]},
        {"name": "StartingCoinsPile", "position": [-7, 0, -2]},
        {"name": "RoadPath", "components": [{"type": "MovePath", "Points": [f"./P{i}" for i in range(len(pts))]}],
         "children": [{"name": f"P{i}", "position": [x, 0, z]} for i, (x, z) in enumerate(pts)]},
        {"name": "RoadLine", "template": "RoadLine",
         "override": {"RoadLine": {"path": "/RoadPath", "endPointsRegions": ends, "materialTilingForRegions": tiling}}},
        *[region(i, z) for i, z in enumerate(starts)],
        {"name": "GameSceneManager", "components": [
            {"type": "GameSceneManager", "Regions": [f"/Region{i}" for i in range(len(starts))],
             "CoinsTemplate": "@Coin", "StartingCoinsPile": "/StartingCoinsPile", "StartingBase": "/StartingBase"}]},
        {"name": "LevelHUD", "template": "LevelHUD", "override": {
            "Strat_LevelManager": {"ViewCamera": "/LevelCamera"},
            "Hud/Progress:Strat_UIConditionSlider": {"regionsCount": len(starts)},
            "Hud/CaptureWidget:Strat_ui_CapWidget": {"Cap": "/Region0/Flag"}}}]}


if __name__ == "__main__":
    os.makedirs(LEVEL, exist_ok=True)
    write("Flag", flag(), LEVEL)
    write("StartTrigger", start_trigger(), LEVEL)
    write("RoadLine", road_line(), LEVEL)
    write("RegionsTest", regions_test(), SCENES)

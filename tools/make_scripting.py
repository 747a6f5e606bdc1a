#!/usr/bin/env python3
"""Writes the level-scripting content: the repair bay template (content/templates/level/RepairBay.json)
and the scene that tries the scripting out (content/scenes/ScriptingTest.json).

The scene is a placeholder level (make_scenes.level) with a camera fly-over over the enemy camp,
a wave system of two short waves from one spawner, a repair bay with its turret, a healer on the
character and, once the waves are over, a bridge shown, a barrier taken down, the flag's trigger
switched on and the win sequence started. Edit and re-run.
"""
import copy
import os

from make_scenes import TEMPLATES, level, part, rect, test_game_manager, write

LEVEL = os.path.join(TEMPLATES, "level")
SCENES = os.path.join(os.path.dirname(__file__), "..", "content", "scenes")
PRICE = 15


def cost_tag():
    # The zone's floor mark and its price, shown together while the zone is open. The price faces
    # the level camera (55 degrees down); a world canvas 1 unit per 100 canvas units.
    price = {"name": "Price", "position": [0, 1.4, 0], "rotation": [55, 0, 0], "scale": 0.01,
            "components": [{"type": "Canvas", "Mode": "WorldSpace"}, rect((1, 1))],
            "children": [{"name": "Panel", "components": [rect((190, 84)), {"type": "UiImage", "Color": "uiPanel",
                                                                             "Texture": "rounded"}],
                          "children": [
                              {"name": "Coin", "components": [rect((52, 52), (-48, 0)),
                                                              {"type": "UiImage", "Color": "coin", "Texture": "circle"}]},
                              {"name": "Price", "components": [rect((100, 70), (30, 0)),
                                                               {"type": "UiText", "Text": str(PRICE), "FontSize": 54,
                                                                "Color": "uiAccent", "Alignment": "MiddleCenter"}]}]}]}
    mark = {"name": "Mark", "scale": [2, 1, 2], "components": [
        {"type": "MeshRenderer", "Mesh": "plane", "Color": "payZoneFill", "Decal": True}]}
    return {"name": "CostTag", "active": False, "children": [mark, price]}


def repair_bay():
    # The unit stands on the pad at HoldPoint; the pay zone in front of it opens with its price
    # tag when the unit is down.
    zone = {"name": "PayZone", "layer": "Zones", "position": [0, 0, -2.4], "components": [
        {"type": "BoxCollider", "IsTrigger": True, "Center": [0, 0.5, 0], "Size": [2, 1, 2]},
        {"type": "Strat_PayZone", "Cost": PRICE, "NeededText": "./CostTag/Price/Panel/Price"}],
        "children": [cost_tag()]}
    return {"name": "RepairBay", "components": [
        {"type": "Strat_RepairBay", "PayZone": "./PayZone", "SpawnTemplate": "@Turret", "HoldPoint": "./HoldPoint",
         "CostTag": "./PayZone/CostTag"}],
        "children": [{"name": "HoldPoint"},
                     part("Pad", "cylinder", (0, 0.02, 0), (2.2, 0.02, 2.2), "propMetal", shadows=False), zone]}


def scripting_test():
    scene = level("ScriptingTest", 0, 0)
    objects = [o for o in scene["objects"] if o["name"] not in ("PayZone", "Hud", "Level")]
    for o in objects:
        if o["name"] == "Character":
            # Heals at every fought wave's end, with the shipped glow.
            o["children"] = [{"name": "HealFx", "template": "HealFx"}]
            o["override"] = {"Strat_HealthController": {"HealFX": "./HealFx"}}
    camp = {"name": "Camp", "position": [0, 0, 22], "children": [
        part("Tent", "cube", (-2.5, 0.9, 1), (2.4, 1.8, 2.4), "team1Dark"),
        part("Tower", "cylinder", (2.5, 1.5, 1), (1, 1.5, 1), "team1"),
        {"name": "Spawner", "components": [{"type": "EnemySpawner", "SpawnPoint": "./Point", "MovePath": "/EnemyPath"}],
         "children": [{"name": "Point", "position": [0, 0, -2]}]},
        {"name": "Beacon", "active": False, "children": [
            part("Light", "sphere", (0, 3.6, 1), 0.8, "team1Light")]}]}
    path = {"name": "EnemyPath", "components": [{"type": "MovePath", "Points": [f"./P{i}" for i in range(3)]}],
            "children": [{"name": f"P{i}", "position": [0, 0, z]} for i, z in enumerate([17, 8, 0])]}
    wave = {"WaveContent": [{"Enemy": "@EnemyWalker", "Count": 2, "SpawnCooldown": 1.5, "FirstSpawnDelay": 1,
                             "Health": 40, "Damage": 3, "Spawner": "/Camp/Spawner", "StartRad": 1.5}]}
    waves = {"name": "Waves", "components": [
        {"type": "Strat_WaveSystem", "Waves": [wave, copy.deepcopy(wave)], "DowntimeTime": 3, "StartTime": 4}]}
    after = {"name": "AfterWaves", "components": [
        {"type": "EnableObjectOnWaveCompleted", "ToEnable": ["/Bridge", "/Win"]},
        {"type": "DisableObjectOnWaveCompleted", "ToDisable": ["/Barrier"]},
        {"type": "ActivateColliderOnWavesCompleted", "ToEnable": "/Flag"}]}
    fly = {"name": "FlyOver", "components": [
        {"type": "ShowCameraAndEnableObjects", "LookTarget": "/Camp", "ViewCamera": "/LevelCamera",
         "CamTarget": "/CamTarget", "EnableAtFocus": ["/Camp/Beacon"], "MyRegion": "/Region"}]}
    for o in objects:
        if o["name"] == "Flag":
            o["layer"] = "Zones"
            o["components"] = [{"type": "BoxCollider", "enabled": False, "IsTrigger": True, "Center": [0, 1, 0],
                                "Size": [3, 2, 3]}]
    objects += [
        test_game_manager([5, 10, 15]),
        {"name": "HealHub", "components": [{"type": "Strat_HealOnEndWave"}]},
        {"name": "CharacterHealer", "components": [
            {"type": "Strat_HealOnWaveEnd", "Owner": "/Character", "HealPercent": 25, "HealFlat": 10}]},
        {"name": "Region", "components": [{"type": "Region", "PlayerBase": "/Base", "RegionWaves": "/Waves"}]},
        camp, path, waves, after, fly, {"name": "CamTarget"},
        {"name": "RepairBay", "template": "RepairBay", "position": [3.5, 0, 2.5]},
        {"name": "Barrier", "position": [0, 0.5, 12], "children": [
            part(f"Post{i}", "cube", (x, 0, 0), (0.9, 1, 0.3), "team1Dark") for i, x in enumerate([-3, -1.5, 0, 1.5, 3])]},
        {"name": "Bridge", "active": False, "position": [0, 0.02, 12],
         "components": [{"type": "MeshRenderer", "Mesh": "plane", "Color": "road", "Decal": True}], "scale": [3, 1, 4]},
        {"name": "Win", "active": False, "components": [
            {"type": "GatherTroopsAndWin", "WinScreenDelay": 2, "SceneChangeDelay": 5, "AutoChangeScene": True}]}]
    scene["objects"] = objects
    return scene


if __name__ == "__main__":
    os.makedirs(LEVEL, exist_ok=True)
    write("RepairBay", repair_bay(), LEVEL)
    write("ScriptingTest", scripting_test(), SCENES)

#!/usr/bin/env python3
"""Writes what the player buys at pay zones: the pay-zone floor mark (templates/economy/PayZone.json),
a barracks that trains units (Barracks.json), a gun tower bought once (TurretBuilding.json), a
wall bought once (Wall.json), and the scene ZonesTest that puts them around the character.

Uses the helpers of make_scenes.py; edit and re-run.
"""
import math
import os

from make_scenes import camera_offset, SCENES, TEMPLATES, ground, level_camera, main_camera, part, rect, test_game_manager, write

ECONOMY = os.path.join(TEMPLATES, "economy")

# What a barracks trains, one drawn at random per purchase. The carriable stand-in for now;
# switch to the walking soldier's template here once it ships.
BARRACKS_UNITS = ["@Soldier"]


def pay_zone(cost=10, size=3.0):
    # A square on the ground with the price on it. The sign is a world canvas lying flat (100
    # canvas units a metre); the zone turns to the camera's heading at start, so its bottom edge
    # is the one nearest the viewer and the number reads upright. The fill rises from that edge
    # as coins land; the thin bar along it shows the entry delay running.
    px = int(size * 100)
    edge = 14

    def bar(name, w, h, pos):
        return {"name": name, "components": [rect((w, h), pos), {"type": "UiImage", "Color": "payZone",
                                                                   "RaycastTarget": False}]}

    sign = {"name": "Sign", "position": [0, 0.02, 0], "rotation": [90, 0, 0], "scale": 0.01,
            "components": [{"type": "Canvas", "Mode": "WorldSpace"}, rect((px, px))],
            "children": [
                {"name": "Back", "components": [
                    rect((px - 2 * edge, px - 2 * edge)),
                    {"type": "UiImage", "Color": "payZoneFill", "RaycastTarget": False}]},
                {"name": "Fill", "components": [
                    rect((px - 2 * edge, px - 2 * edge)),
                    {"type": "UiImage", "Color": "payZonePaid", "FillAmount": 0, "FillMethod": "Vertical",
                     "FillOrigin": "Start", "RaycastTarget": False}]},
                bar("EdgeTop", px, edge, (0, (px - edge) / 2)), bar("EdgeBottom", px, edge, (0, -(px - edge) / 2)),
                bar("EdgeLeft", edge, px, (-(px - edge) / 2, 0)), bar("EdgeRight", edge, px, ((px - edge) / 2, 0)),
                {"name": "Delay", "components": [
                    rect((px - 2 * edge - 40, 16), (0, -(px / 2) + edge + 22)),
                    {"type": "UiImage", "Color": "uiText", "Texture": "rounded", "FillAmount": 0,
                     "RaycastTarget": False}]},
                # White on a dark plate reads over the fill, the bare mark and the grass alike.
                {"name": "Price", "components": [rect((236, 136), (0, 40)),
                                                 {"type": "UiImage", "Color": "payZonePlate", "Texture": "rounded",
                                                  "RaycastTarget": False}], "children": [
                    {"name": "Coin", "components": [rect((84, 84), (-64, 0)),
                                                    {"type": "UiImage", "Color": "coin", "Texture": "circle",
                                                     "RaycastTarget": False}],
                     "children": [{"name": "Mark", "components": [
                         rect((44, 44)), {"type": "UiImage", "Color": "coinDark", "Texture": "circle",
                                          "RaycastTarget": False}]}]},
                    {"name": "Value", "components": [
                        rect((140, 130), (46, 0)),
                        {"type": "UiText", "Text": str(cost), "FontSize": 110, "Color": "uiText",
                         "Alignment": "MiddleLeft"}]}]}]}
    return {"name": "PayZone", "layer": "Zones", "components": [
        {"type": "BoxCollider", "IsTrigger": True, "Center": [0, 1, 0], "Size": [size, 2, size]},
        {"type": "Strat_PayZone", "ResType": "gold", "Cost": cost, "NeededText": "Sign/Price/Value",
         "FillImg": "Sign/Fill", "FillDelayTimer": "Sign/Delay", "first_delay": 0.7}],
        "children": [sign]}


def zone_copy(cost, position):
    return {"name": "PayZone", "template": "PayZone", "position": list(position),
            "override": {"Strat_PayZone": {"Cost": cost}, "Sign/Price/Value:UiText": {"Text": str(cost)}}}


def barracks():
    # A hut with its door toward +Z. Units appear at the door, walk out and line up on the
    # gather point's grid; the zone is beside the door.
    house = {"name": "House", "static": True, "layer": "Ground", "components": [
        {"type": "BoxCollider", "Center": [0, 1.3, 0], "Size": [4.2, 2.6, 3.2]},
        {"type": "NavGeometry", "Kind": "Blocking", "Shape": "Box", "Center": [0, 1.3, 0], "Size": [4.2, 2.6, 3.2]}],
        "children": [
            part("Floor", "cube", (0, 0.1, 0), (4.4, 0.2, 3.4), "propStone"),
            part("Walls", "cube", (0, 1.3, 0), (4, 2.2, 3), "propWood"),
            part("RoofL", "cube", (-1.05, 2.75, 0), (2.5, 0.18, 3.4), "propRoof", rot=(0, 0, 28)),
            part("RoofR", "cube", (1.05, 2.75, 0), (2.5, 0.18, 3.4), "propRoof", rot=(0, 0, -28)),
            part("Gable", "cube", (0, 2.55, 1.4), (2.6, 0.6, 0.1), "propWood"),
            part("Door", "cube", (0, 0.95, 1.52), (1.1, 1.7, 0.06), "metalDark"),
            part("Lintel", "cube", (0, 1.88, 1.55), (1.4, 0.16, 0.1), "team0"),
            part("WindowL", "cube", (-1.45, 1.45, 1.52), (0.6, 0.5, 0.05), "team0Light"),
            part("WindowR", "cube", (1.45, 1.45, 1.52), (0.6, 0.5, 0.05), "team0Light"),
            part("Pole", "cylinder", (1.7, 3.2, -1.1), (0.08, 1.1, 0.08), "propMetal"),
            part("Banner", "cube", (2.05, 3.85, -1.1), (0.7, 0.42, 0.04), "team0")]}
    path = {"name": "SpawnPath", "components": [{"type": "MovePath", "Points": ["./Door", "./Out"]}],
            "children": [{"name": "Door", "position": [0, 0, 1.9]}, {"name": "Out", "position": [0, 0, 3.6]}]}
    gather = {"name": "GatherPoint", "position": [-1.5, 0, 7.2],
              "components": [{"type": "UnitsGatherPoint", "CellSize": 1.5, "FieldWidthInCells": 3}],
              "children": [part("Mark", "plane", (1.5, 0.01, -0.75), (4.6, 1, 3.1), "gatherMark", shadows=False)]}
    gather["children"][0]["components"][0]["Decal"] = True
    return {"name": "Barracks", "components": [
        {"type": "Strat_Barracks", "BuyZone": "PayZone", "SpawnPath": "SpawnPath", "SpawnTemplates": BARRACKS_UNITS,
         "GatheringSpot": "GatherPoint"}],
        "children": [house, path, gather, zone_copy(10, (3.9, 0, 2.2))]}


def plot(size):
    # Where a building will stand: a bare patch of ground until it is bought.
    o = part("Plot", "plane", (0, 0.01, 0), (size[0], 1, size[1]), "groundDirt", shadows=False)
    o["components"][0]["Decal"] = True
    return o


def turret_building(cost=15):
    # A gun tower that goes up when paid for; the zone in front of its plot.
    tower = {"name": "Tower", "active": False, "children": [{"name": "Turret", "template": "TowerTurret"}]}
    return {"name": "TurretBuilding", "components": [
        {"type": "Strat_BuyableBuilding", "Zone": "PayZone", "EnableOnBuy": ["Tower"], "DisableOnBuy": ["PayZone", "Plot"]}],
        "children": [plot((3, 3)), tower, zone_copy(cost, (0, 0, -3.4))]}


def wall(cost=10, length=6):
    # A low stone wall across the way; it blocks walkers once built.
    blocks = [part(f"Block{i}", "cube", (-length / 2 + 0.5 + i, 0.6, 0), (0.96, 1.2, 0.8),
                   "propStone" if i % 2 else "neutral") for i in range(length)]
    built = {"name": "Built", "active": False, "layer": "Ground", "components": [
        {"type": "BoxCollider", "Center": [0, 0.6, 0], "Size": [length, 1.2, 0.8]},
        {"type": "NavObstacle", "Shape": "Box", "Center": [0, 0.6, 0], "Size": [length, 1.2, 0.8]}],
        "children": blocks + [part("Cap", "cube", (0, 1.25, 0), (length + 0.1, 0.12, 0.9), "propWood")]}
    return {"name": "Wall", "components": [
        {"type": "Strat_BuyableBuilding", "Zone": "PayZone", "EnableOnBuy": ["Built"], "DisableOnBuy": ["PayZone", "Plot"]}],
        "children": [plot((length, 1)), built, zone_copy(cost, (0, 0, -2.4))]}


def coin_pile(center, count, spacing=0.38):
    side = math.ceil(math.sqrt(count))
    coins = []
    for i in range(count):
        x = center[0] + (i % side - (side - 1) / 2) * spacing
        z = center[1] + (i // side - (side - 1) / 2) * spacing
        coins.append({"name": f"Coin{i}", "template": "Coin", "position": [round(x, 3), 0, round(z, 3)]})
    return {"name": "Coins", "children": coins}


def zones_test():
    # The character, 30 coins just ahead, a barracks up ahead with its door toward the camera,
    # a tower plot on the right and a wall plot beyond it: enough for three soldiers, or a tower
    # and a wall.
    tilt, distance = 55, 20
    offset = camera_offset(distance, tilt)
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        main_camera(offset, tilt),
        level_camera(offset, tilt),
        test_game_manager([5, 10, 15]),
        ground((50, 50), (10, 10)),
        {"name": "Character", "template": "Character", "position": [0, 0, 0]},
        coin_pile((0, 3.5), 30),
        {"name": "Barracks", "template": "Barracks", "position": [1, 0, 16], "rotation": [0, 180, 0]},
        {"name": "TurretBuilding", "template": "TurretBuilding", "position": [4.2, 0, 5]},
        {"name": "Wall", "template": "Wall", "position": [6, 0, 15]},
        {"name": "LevelHUD", "template": "LevelHUD", "override": {"Strat_LevelManager": {"ViewCamera": "/LevelCamera"}}}]}


if __name__ == "__main__":
    write("PayZone", pay_zone(), ECONOMY)
    write("Barracks", barracks(), ECONOMY)
    write("TurretBuilding", turret_building(), ECONOMY)
    write("Wall", wall(), ECONOMY)
    write("ZonesTest", zones_test(), SCENES)

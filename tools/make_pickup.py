#!/usr/bin/env python3
"""Writes the pick-and-place templates: the carried-units panel of the HUD with its pick-up and
place buttons (content/templates/ui/PickupPanel.json), the panel's per-kind button
(ui/PickupButton.json) and a carriable soldier (units/PickableSoldier.json).

Uses the layout helpers of make_scenes.py; edit and re-run.
"""
import os

from make_scenes import TEMPLATES, button, full, part, rect, text, write


def pickup_button():
    # One kind: its icon and how many are carried; also the icon that flies in and out.
    return {"name": "PickupButton", "components": [
        rect((84, 60), (0, 0)), {"type": "UiImage", "Color": "uiButton", "Texture": "rounded"},
        {"type": "UiButton", "OnClick": [{"Target": ".", "Method": "Strat_PickupButton.ClickOnPlace"}]},
        {"type": "Strat_PickupButton", "itemIcon": "Icon", "countText": "Count"}],
        "children": [
            {"name": "Icon", "components": [rect((42, 42), (-17, 0)),
                                            {"type": "UiImage", "Color": "uiText", "Texture": "circle",
                                             "RaycastTarget": False}]},
            text("Count", "", (34, 44), (22, 0), 30, "uiAccent")]}


def pickup_panel():
    # Fills the HUD canvas it is placed in. The column grows down from under the gold counter;
    # the pick-up and place buttons sit on the right, just above the joystick's area.
    column = {"name": "Buttons", "components": [
        rect((100, 0), (-12, -236), amin=(1, 1), pivot=(1, 1)),
        {"type": "UiImage", "Color": "uiPanel", "Texture": "rounded"}]}
    pick = button("PickupButton", "Pick up", (-20, 16), [], "uiConfirm", (190, 76), click=False)
    pick["components"][0].update({"AnchorMin": [1, 0.45], "AnchorMax": [1, 0.45], "Pivot": [1, 0]})
    pick["active"] = False
    place = button("PlaceButton", "Get out", (-20, 16), [], "uiCancel", (190, 76), click=False)
    place["components"][0].update({"AnchorMin": [1, 0.45], "AnchorMax": [1, 0.45], "Pivot": [1, 0]})
    place["active"] = False
    return {"name": "PickupPanel", "components": [
        full(), {"type": "Strat_PickupUI", "imgsContainer": "Icons", "buttonsContainer": "Buttons",
                 "buttonTemplate": "@PickupButton"}],
        "children": [column, pick, place,
                     {"name": "Icons", "components": [rect((0, 0), amin=(0, 0), amax=(1, 1), pivot=(0, 0))]}]}


def pickable_soldier():
    # A player's soldier that the character can carry: a kinematic body on the root so that the
    # child PickZone (layer Pickup, which only the character touches) reports to the root.
    return {"name": "PickableSoldier", "layer": "PlayerUnits", "components": [
        {"type": "CapsuleCollider", "Center": [0, 0.8, 0], "Radius": 0.35, "Height": 1.6},
        {"type": "PhysicsBody", "IsKinematic": True, "UseGravity": False},
        {"type": "Strat_HealthController", "Team": 0, "MaxHealth": 60, "BulletTargets": ["AimPoint"]},
        {"type": "Strat_BaseTurret", "Owner": ".", "BaseRadius": 6},
        {"type": "Outline", "Color": "uiAccent", "Width": 4},
        {"type": "HighlightOutlineController", "outline": ["."]},
        {"type": "Strat_Pickable", "pickableInfo": {"uniqNameID": "soldier", "itemIcon": "person",
                                                     "SaveBetweenScenes": True},
         "MyTurret": ".", "highlight": "."}],
        "children": [
            {"name": "PickZone", "layer": "Pickup", "position": [0, 0.8, 0],
             "components": [{"type": "SphereCollider", "IsTrigger": True, "Radius": 1.2}]},
            {"name": "AimPoint", "position": [0, 0.8, 0]},
            part("Body", "capsule", (0, 0.7, 0), (0.55, 0.35, 0.45), "team0"),
            part("Head", "sphere", (0, 1.35, 0), 0.32, "team0Light"),
            part("Base", "cylinder", (0, 0.04, 0), (0.6, 0.04, 0.6), "team0Dark", shadows=False)]}


if __name__ == "__main__":
    write("PickupButton", pickup_button(), os.path.join(TEMPLATES, "ui"))
    write("PickupPanel", pickup_panel(), os.path.join(TEMPLATES, "ui"))
    write("PickableSoldier", pickable_soldier(), os.path.join(TEMPLATES, "units"))

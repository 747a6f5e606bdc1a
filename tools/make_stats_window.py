#!/usr/bin/env python3
"""Writes the stats window template (content/templates/ui/StatsWindow.json): the HUD's "Stats"
button with its attention mark, and the window it opens with the three upgrade tracks.

Uses the layout helpers of make_scenes.py; edit and re-run.
"""
import os

from make_scenes import TEMPLATES, button, canvas, full, rect, text, write

ROOT = "../../../.."  # from a track's button up to the root, which carries the StatsWindow
TRACKS = [("Health", "UpgradeHp", 80), ("Speed", "UpgradeSpd", -40), ("Damage", "UpgradeDmg", -160)]


def track(name, method, y):
    bar = {"name": "Bar", "components": [
        rect((290, 18), (-55, -24)), {"type": "UiImage", "Color": "uiButtonMuted", "Texture": "rounded"},
        {"type": "UiSlider", "Fill": "./Fill"}],
        "children": [{"name": "Fill", "components": [full(), {"type": "UiImage", "Color": "uiConfirm",
                                                             "Texture": "rounded", "FillAmount": 0}]}]}
    # The upgrade plays its own click, so the button gets no PlayClickSound.
    plus = button("Button", "+", (160, 0), [f"StatsWindow.{method}"], "uiConfirm", (84, 84), ROOT, click=False)
    plus["children"][0]["components"][1]["FontSize"] = 44
    return {"name": name, "components": [rect((420, 100), (0, y))], "children": [
        text("Label", name, (200, 40), (-100, 22), 28, "uiBody", align="MiddleLeft"),
        text("Value", "0", (110, 40), (55, 22), 32, "uiAccent", align="MiddleRight"),
        bar, plus]}


def stats_window():
    panel = {"name": "Panel", "components": [rect((460, 540), (0, 0)), {"type": "UiImage", "Color": "uiPanel"}],
             "children": [
                 text("Title", "Stats", (420, 60), (0, 225), 40, "uiAccent"),
                 text("PointsLabel", "Free points", (260, 44), (-60, 165), 28, "uiBody", align="MiddleLeft"),
                 text("PointsValue", "0", (110, 44), (115, 165), 36, "uiAccent", align="MiddleRight"),
                 *[track(n, m, y) for n, m, y in TRACKS],
                 button("CloseButton", "Close", (0, -235), ["StatsWindow.Close"], "uiCancel", (200, 56), "../../.."),
             ]}
    mark = {"name": "AttentionMark", "active": False, "components": [
        rect((34, 34), (-4, -4), amin=(1, 1)), {"type": "UiImage", "Color": "uiAccent", "Texture": "circle",
                                                 "RaycastTarget": False}],
        "children": [text("Sign", "!", (34, 34), (0, 0), 26, "uiTextDark")]}
    stats_button = button("StatsButton", "Stats", (0, 0), ["StatsWindow.Open"], size=(150, 64), target="..")
    stats_button["components"][0] = rect((150, 64), (16, -140), amin=(0, 1), pivot=(0, 1))
    stats_button["children"].append(mark)
    p = "./Window/Panel/"
    return {"name": "StatsWindow", "components": [
        canvas(50), full(),
        {"type": "StatsWindow", "hpValue": p + "Health/Value", "spdValue": p + "Speed/Value",
         "dmgValue": p + "Damage/Value", "pointsValue": p + "PointsValue", "HpButton": p + "Health/Button",
         "SpdButton": p + "Speed/Button", "DmgButton": p + "Damage/Button", "HpLevelProgressFill": p + "Health/Bar",
         "SpdLevelProgressFill": p + "Speed/Bar", "DmgLevelProgressFill": p + "Damage/Bar",
         "attentionMark": "./StatsButton/AttentionMark", "Window": "./Window"}],
        "children": [stats_button,
                     {"name": "Window", "active": False, "components": [full(), {"type": "UiImage", "Color": "uiScrim"}],
                      "children": [panel]}]}


if __name__ == "__main__":
    write("StatsWindow", stats_window(), os.path.join(TEMPLATES, "ui"))

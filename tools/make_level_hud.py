#!/usr/bin/env python3
"""Writes the HUD every level places (content/templates/ui/LevelHUD.json) and the off-screen
arrow it copies (content/templates/ui/OffscreenPointer.json).

The root carries the level manager; its children are the play canvas (joystick, progress bar,
wave panel, banner, gold and avatar slots, capture bar, pick-up and place buttons, carried
units, off-screen arrows), the stats window and the canvas of the win and fail screens.
Laid out on a 540x960 portrait box that always shows whole (Fit); edge-anchored parts follow
the edges on other shapes. Uses the layout helpers of make_scenes.py; edit and re-run.
"""
import os

from make_scenes import TEMPLATES, button, full, rect, text, write

UI = os.path.join(TEMPLATES, "ui")
REGIONS = 3  # markers for up to this many regions; levels set regionsCount


def hud_canvas(sort):
    return {"type": "Canvas", "Mode": "ScreenSpace", "ReferenceResolution": [540, 960], "ScaleMode": "Fit",
            "SortOrder": sort}


def image(name, size, pos, color, amin=(0.5, 0.5), texture="rounded", pivot=(0.5, 0.5), raycast=False, **kw):
    img = {"type": "UiImage", "Color": color, "Texture": texture, "RaycastTarget": raycast}
    img.update(kw)
    return {"name": name, "components": [rect(size, pos, amin, pivot=pivot), img]}


def progress():
    # The bar spans the regions; marker i sits at the end of region i's share.
    width = 360
    points = []
    for i in range(REGIONS + 1):
        x = width * (i + 1) / (REGIONS + 1) - width / 2
        points.append({"name": f"Point{i}", "components": [
            rect((30, 30), (x, 0)), {"type": "Strat_conditionSliderPoint", "playerColor": "./Player", "enemyColor": "./Enemy"}],
            "children": [image("Enemy", (30, 30), (0, 0), "team1", texture="circle"),
                         image("Player", (30, 30), (0, 0), "team0", texture="circle")]})
    return {"name": "Progress", "components": [
        rect((width, 14), (0, -36), amin=(0.5, 1)), {"type": "UiImage", "Color": "uiButtonMuted", "Texture": "rounded",
                                                    "RaycastTarget": False},
        {"type": "Strat_UIConditionSlider", "regionsCount": REGIONS, "sliderImage": "./Fill",
         "points": [f"./Point{i}" for i in range(REGIONS + 1)]}],
        "children": [{"name": "Fill", "components": [full(), {"type": "UiImage", "Color": "team0", "Texture": "rounded",
                                                               "FillAmount": 0, "RaycastTarget": False}]}, *points]}


def bar(name, pos, size, color):
    return {"name": name, "components": [
        rect(size, pos), {"type": "UiImage", "Color": "uiButtonMuted", "Texture": "rounded", "RaycastTarget": False},
        {"type": "UiSlider", "Fill": "./Fill"}],
        "children": [{"name": "Fill", "components": [full(), {"type": "UiImage", "Color": color, "Texture": "rounded",
                                                               "FillAmount": 0, "RaycastTarget": False}]}]}


def waves():
    return {"name": "Waves", "components": [
        rect((230, 86), (-16, -64), amin=(1, 1), pivot=(1, 1)),
        {"type": "UiImage", "Color": "uiScrim", "Texture": "rounded", "RaycastTarget": False},
        {"type": "UI_Waves", "Prep": "./Prep", "WaveActive": "./WaveActive", "WvNum": "./WvNum",
         "AliveNum": "./WaveActive/AliveNum", "TimerText": "./Prep/TimerText", "KillsSlider": "./WaveActive/KillsBar",
         "TimerSlider": "./Prep/TimerBar"}],
        "children": [
            text("WvNum", "Wave 1", (210, 30), (0, 22), 24, "uiAccent"),
            {"name": "Prep", "components": [rect((210, 50), (0, -16))], "children": [
                text("TimerText", "", (210, 26), (0, 8), 22, "uiBody"),
                bar("TimerBar", (0, -14), (180, 8), "uiAccent")]},
            {"name": "WaveActive", "active": False, "components": [rect((210, 50), (0, -16))], "children": [
                text("AliveNum", "", (210, 26), (0, 8), 22, "uiBody"),
                bar("KillsBar", (0, -14), (180, 8), "team1")]}]}


def capture():
    # The widget stays live on its own object and shows or hides Root.
    return {"name": "CaptureWidget", "components": [rect((300, 56), (0, -330), amin=(0.5, 1)),
                                                    {"type": "Strat_ui_CapWidget", "WidgetRoot": "./Root",
                                                     "Slider": "./Root/Bar"}],
            "children": [{"name": "Root", "active": False, "components": [
                full(), {"type": "UiImage", "Color": "uiScrim", "Texture": "rounded", "RaycastTarget": False}],
                "children": [text("Label", "Capturing", (280, 24), (0, 12), 20, "uiBody"),
                             bar("Bar", (0, -12), (260, 12), "team0")]}]}


def screen_panel(name, title, color, extra, size=(440, 440), component=None, scrim="uiScrim"):
    comps = [full(), {"type": "UiImage", "Color": scrim}]
    if component:
        comps.append(component)
    return {"name": name, "active": False, "components": comps, "children": [
        {"name": "Panel", "components": [rect(size, (0, 0)), {"type": "UiImage", "Color": "uiPanel"}],
         "children": [text("Title", title, (400, 70), (0, size[1] / 2 - 60), 48, color), *extra]}]}


def win_screen():
    root = "../../../.."  # from the button up to the HUD root, which carries the level manager
    reward = {"name": "Reward", "components": [rect((300, 70), (0, 30))], "children": [
        text("Label", "Reward", (300, 30), (0, 40), 26, "uiBody"),
        image("Coin", (44, 44), (-62, -6), "coin", texture="circle"),
        text("Value", "0", (120, 56), (40, -6), 44, "coin", align="MiddleLeft")]}
    nxt = button("NextButton", "Next level", (0, -130), ["Strat_LevelManager.WinScreenClickNext"], "uiConfirm",
                 (320, 80), root, click=False)
    return screen_panel("WinScreen", "Victory!", "uiAccent", [reward, nxt],
                        component={"type": "Strat_WinScreen", "rewardResult": "./Panel/Reward/Value"})


def fail_screen():
    screen = "../.."  # from a button up to the fail screen
    return screen_panel("FailScreen", "Defeated", "team1Light", [
        text("Body", "Your soldier has fallen.", (380, 40), (0, 90), 26, "uiBody"),
        button("CheckpointButton", "Continue from checkpoint", (0, -20), ["Strat_FailScreen.RestartCheckpoint"],
               "uiConfirm", (360, 76), screen),
        button("RestartButton", "Restart level", (0, -120), ["Strat_FailScreen.RestartFull"], "uiButtonMuted",
               (360, 76), screen)],
        component={"type": "Strat_FailScreen"}, scrim="#0b102099")


def level_hud():
    banner = {"name": "WaveBanner", "active": False, "components": [
        rect((500, 70), (0, -400), amin=(0.5, 1)),
        {"type": "UiText", "Text": "", "FontSize": 46, "Color": "uiText", "Alignment": "MiddleCenter", "Wrap": False},
        {"type": "Animator", "Controller": "WaveBanner", "UnscaledTime": True}]}
    # Inset so that an arrow clamped to the edge shows whole.
    pointers = {"name": "OffscreenPointers", "tag": "OffscreenPointerCanvas",
                "components": [rect((-80, -80), amin=(0, 0), amax=(1, 1))]}
    hud = {"name": "Hud", "components": [hud_canvas(10), full()], "children": [
        {"name": "Joystick", "template": "Joystick"},  # first: whatever is drawn over it takes presses first
        pointers, progress(), waves(),
        # Its level top left, above the Stats button; the money on its back under the wave panel.
        {"name": "GoldCounter", "template": "GoldCounter", "override": {"UiRect": {"AnchoredPosition": [-16, -162]}}},
        {"name": "PlayerAvatar", "template": "PlayerAvatar", "override": {"UiRect": {"AnchoredPosition": [16, -64]}}},
        banner, capture(),
        # The carried-units column, its flying icons and the pick-up and get-out buttons.
        {"name": "PickupPanel", "template": "PickupPanel"}]}
    screens = {"name": "Screens", "components": [hud_canvas(60), full()], "children": [win_screen(), fail_screen()]}
    return {"name": "LevelHUD", "components": [
        {"type": "Strat_LevelManager", "PickupButton": "./Hud/PickupPanel/PickupButton",
         "PlaceButton": "./Hud/PickupPanel/PlaceButton", "PickUpUI": "./Hud/PickupPanel",
         "waveNumText": "./Hud/WaveBanner", "waveNumAnim": "./Hud/WaveBanner", "conditionSlider": "./Hud/Progress",
         "WinScreen": "./Screens/WinScreen", "FailScreen": "./Screens/FailScreen"}],
        "children": [hud, {"name": "StatsWindow", "template": "StatsWindow"}, screens]}


def offscreen_pointer():
    # Points down at rest; the pointer turns it towards the object.
    return {"name": "OffscreenPointer", "active": False, "components": [rect((56, 56), (0, 0), amin=(0, 0))],
            "children": [{"name": "Tip", "components": [dict(rect((26, 26), (0, -22)), Rotation=45),
                                                        {"type": "UiImage", "Color": "team1", "Texture": "rounded",
                                                         "RaycastTarget": False}]},
                         image("Ring", (46, 46), (0, 0), "team1", texture="circle"),
                         text("Mark", "!", (46, 46), (0, 0), 30, "uiText")]}


if __name__ == "__main__":
    write("LevelHUD", level_hud(), UI)
    write("OffscreenPointer", offscreen_pointer(), UI)

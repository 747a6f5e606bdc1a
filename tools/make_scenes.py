#!/usr/bin/env python3
"""Writes the launch scene and the placeholder level scenes into content/scenes, and the pause
menu template into content/templates.

The launch scene's UI is easier to keep consistent from here than by hand; edit and re-run.
"""
import json
import math
import os

SCENES = os.path.join(os.path.dirname(__file__), "..", "content", "scenes")
TEMPLATES = os.path.join(os.path.dirname(__file__), "..", "content", "templates")


def canvas(sort=0):
    # Screens are laid out in a 540x720 box that always shows whole (Fit): from 4:3 landscape
    # to 9:21 portrait; the spare room goes to the longer side, where edge-anchored texts sit.
    return {"type": "Canvas", "Mode": "ScreenSpace", "ReferenceResolution": [540, 720], "ScaleMode": "Fit",
            "SortOrder": sort}
CAMPAIGN = [["Mission1_Level1", "Mission1_Level2", "Mission1_Level3"], ["Mission2_Level1", "Mission2_Level2"]]


def rect(size, pos=(0, 0), amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5)):
    return {"type": "UiRect", "AnchorMin": list(amin), "AnchorMax": list(amax or amin),
            "AnchoredPosition": list(pos), "Size": list(size), "Pivot": list(pivot)}


def full():
    return rect((0, 0), amin=(0, 0), amax=(1, 1))


def text(name, value, size, pos, font, color="uiText", amin=(0.5, 0.5), align="MiddleCenter"):
    return {"name": name, "components": [rect(size, pos, amin), {"type": "UiText", "Text": value, "FontSize": font,
            "Color": color, "Alignment": align, "Wrap": True}]}


def button(name, label, pos, calls, color="uiButton", size=(380, 76), target=".", click=True):
    return {"name": name, "components": [
        rect(size, pos), {"type": "UiImage", "Color": color, "Texture": "rounded"},
        {"type": "UiButton", "OnClick": [{"Target": target, "Method": m} for m in calls]
                                          + ([{"Target": ".", "Method": "PlayClickSound.PlaySound"}] if click else [])},
        {"type": "PlayClickSound"}],
        "children": [text("Label", label, size, (0, 0), 30)]}


def catalogue():
    fx = [("buttonClick", "click"), ("buy", "buy"), ("coin", "coin"), ("raise", "raise"), ("lower", "lower"),
          ("regionCapture", "capture"), ("timerTick", "timerTick"), ("waveStart", "waveStart"),
          ("pencil", "pencil"), ("explosion", "explosion"), ("shot", "gunshot"), ("cannon", "cannonShot"),
          ("heal", "heal"), ("levelUp", "levelUp"), ("win", "win"), ("lose", "lose")]
    chars = [("playerWalk", "footsteps", 1.0), ("playerDeath", "playerDeath", 1.0), ("enemyWalk", "footsteps", 0.9),
             ("bossaWalk", "bossSteps", 1.0), ("damage", "hit", 1.0), ("death", "deathThud", 1.0)]
    return {"type": "SoundsManager", "Mixers": ["SFX"], "soundEmitterTemplate": "@SoundEmitter", "Groups": [
        {"Name": "fx", "Banks": [{"Name": n, "Clips": [{"Clip": c, "PitchRandom": 0.1 if n == "coin" else 0}]}
                                 for n, c in fx]},
        {"Name": "characters", "Banks": [{"Name": n, "Clips": [{"Clip": c, "BasePitch": p, "PitchRandom": 0.1}]}
                                         for n, c, p in chars]}]}


def launch():
    privacy = "/ScenesLoader/GlobalCanvas/PrivacyWindow"
    window = {"name": "PrivacyWindow", "active": False, "components": [
        full(), {"type": "UiImage", "Color": "uiScrim"}, {"type": "PrivacyWindow"},
        {"type": "PrivacyPolicy", "privacy_policy_url": "https://strat-game.example/privacy",
         "terms_of_use_url": "https://strat-game.example/terms"}],
        "children": [
            {"name": "Panel", "components": [rect((460, 620), (0, 0)), {"type": "UiImage", "Color": "uiPanel"}],
             "children": [
                 text("Title", "Before you play", (420, 60), (0, 250), 38, "uiAccent"),
                 text("Body", "Strat keeps your progress on this device. Please read and accept the "
                      "privacy policy and the terms of use to start playing.", (400, 170), (0, 130), 24, "uiBody"),
                 button("PrivacyButton", "Privacy policy", (0, 10), ["PrivacyPolicy.OnPrivacyPolicy"], "uiButtonMuted", target=privacy),
                 button("TermsButton", "Terms of use", (0, -80), ["PrivacyPolicy.OnTermsOfUse"], "uiButtonMuted", target=privacy),
                 button("AcceptButton", "Accept and play", (0, -190), ["PrivacyWindow.AgreeClick"], "uiConfirm", target=privacy,
                        click=False),
                 button("CloseButton", "Close", (0, -270), ["PrivacyPolicy.CloseWindow"], "uiCancel", (200, 56), privacy),
             ]}]}
    loading = {"name": "LoadingScreen", "active": False, "components": [full(), {"type": "UiImage", "Color": "uiBackdrop"}],
               "children": [
                   text("Title", "STRAT", (500, 120), (0, 140), 96, "uiAccent"),
                   text("Caption", "Loading…", (400, 50), (0, -120), 30, "uiCaption"),
                   {"name": "Bar", "components": [rect((360, 18), (0, -170)),
                                                  {"type": "UiImage", "Color": "uiButtonMuted", "Texture": "rounded"}],
                    "children": [{"name": "Fill", "components": [rect((360, 18), (0, 0)),
                                  {"type": "UiImage", "Color": "uiAccent", "Texture": "rounded", "FillAmount": 0.6}]}]}]}
    # Shown over whatever scene is open when a level cannot be opened; the reason goes into Text.
    global_canvas = "/ScenesLoader/GlobalCanvas"
    load_failed = {"name": "LoadFailed", "active": False, "components": [full(), {"type": "UiImage", "Color": "uiScrim"}],
                   "children": [
                       {"name": "Panel", "components": [rect((460, 300), (0, 0)), {"type": "UiImage", "Color": "uiPanel"}],
                        "children": [
                            text("Text", "", (420, 170), (0, 50), 26, "uiAccent"),
                            button("OkButton", "OK", (0, -95), ["UI_GlobalCanvas.HideLoadFailed"], "uiButtonMuted", (200, 56),
                                   global_canvas)]}]}
    return {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 10, -10], "rotation": [45, 0, 0],
         "components": [{"type": "Camera", "BackgroundColor": "uiBackdrop"}]},
        {"name": "GameManager", "components": [{"type": "GameManager", "initData": {
            "money": 100, "FreePoints": 0, "XP_For_Level": [5, 10, 15, 20, 30, 40, 50, 65, 80, 100],
            "BaseHP": 100, "BaseDPS": 10, "BaseSpeed": 5, "HP_Per_Level": 10, "DPS_Per_Level": 2,
            "Speed_Per_Level": 0.25, "lastRegion": -1, "lastCompletedLevel": -1}}],
         "children": [{"name": "SoundsManager", "components": [catalogue()]}]},
        {"name": "ScenesLoader", "components": [{"type": "ScenesLoader", "missions": [
            {"levels": [{"Name": n, "RewardCoins": 30 + 10 * i} for i, n in enumerate(m)]} for m in CAMPAIGN]}],
         "children": [{"name": "GlobalCanvas", "components": [
             canvas(100),
             full(), {"type": "UI_GlobalCanvas", "LoadingScreen": "./LoadingScreen", "PrivacyAgreement": "./PrivacyWindow",
              "LoadFailedMessage": "./LoadFailed"}],
             "children": [loading, window, load_failed]}]}]}


def level(name, mission, index):
    # The genre's tilted view: 55 degrees down, trailing the character (CameraTarget until the
    # character exists) with a little lag; the level manager zooms the rig's lens.
    tilt, distance = 55, 20
    offset = [0, round(distance * math.sin(math.radians(tilt)), 3), round(-distance * math.cos(math.radians(tilt)), 3)]
    return {"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "position": offset, "rotation": [tilt, 0, 0],
         "components": [{"type": "Camera", "FieldOfView": 50, "BackgroundColor": "sky"}]},
        {"name": "CameraTarget", "position": [0, 0, 0]},
        {"name": "LevelCamera", "position": offset, "rotation": [tilt, 0, 0],
         "components": [{"type": "CameraRig", "Follow": "/CameraTarget", "FollowOffset": offset, "FieldOfView": 50,
                         "Damping": 0.25}]},
        {"name": "Ground", "static": True, "position": [0, -0.5, 0], "scale": [60, 1, 60],
         "components": [{"type": "MeshRenderer", "Mesh": "cube", "Color": "ground", "Texture": "grass",
                         "TextureTiling": [10, 10], "CastShadows": False}]},
        {"name": "Road", "components": [{"type": "LineRenderer", "Points": [[0, 0, -2.5], [0, 0, 7.5]], "Width": 0.5,
                                         "Alignment": "Ground", "Color": "road"}]},
        {"name": "PayZone", "position": [4, 0, -3], "scale": [2.5, 1, 2.5],
         "components": [{"type": "MeshRenderer", "Mesh": "plane", "Color": "payZoneFill", "Decal": True}]},
        {"name": "Base", "position": [0, 0.75, -4], "scale": [4, 1.5, 3],
         "components": [{"type": "MeshRenderer", "Mesh": "cube", "Color": "team0"}]},
        {"name": "Flag", "position": [0, 0, 8], "children": [
            {"name": "Pole", "position": [0, 1.5, 0], "scale": [0.15, 1.5, 0.15],
             "components": [{"type": "MeshRenderer", "Mesh": "cylinder", "Color": "propMetal"}]},
            {"name": "Cloth", "position": [0.6, 2.6, 0], "scale": [1.2, 0.7, 0.05],
             "components": [{"type": "MeshRenderer", "Mesh": "cube", "Color": "team1"}]}]},
        {"name": "Level", "components": [{"type": "DebugLevelWin", "WinKey": "N"}]},
        {"name": "Hud", "components": [canvas(), full()],
         "children": [text("Hint", f"Mission {mission + 1} · Level {index + 1} — press N to win", (500, 40), (0, 24),
                           20, "uiTextDark", amin=(0.5, 0))]},
        # The level's HUD and its manager (tools/make_level_hud.py), zooming this level's rig.
        {"name": "LevelHUD", "template": "LevelHUD",
         "override": {"Strat_LevelManager": {"ViewCamera": "/LevelCamera"}}}]}


def pause_menu():
    menu = "../../.."  # from a button up to the root, which carries the PauseMenu
    return {"name": "PauseMenu", "components": [
        canvas(200), full(), {"type": "PauseMenu", "Menu": "./Backdrop", "SoundLabel": "./Backdrop/Panel/SoundButton/Label"}],
        "children": [{"name": "Backdrop", "active": False, "components": [full(), {"type": "UiImage", "Color": "uiScrim"}],
                      "children": [{"name": "Panel", "components": [rect((400, 400), (0, 0)), {"type": "UiImage", "Color": "uiPanel"}],
                                    "children": [
                                        text("Title", "Paused", (360, 60), (0, 140), 38, "uiAccent"),
                                        button("ResumeButton", "Resume", (0, 40), ["PauseMenu.Resume"], "uiConfirm", (320, 72), menu),
                                        button("SoundButton", "Sound: on", (0, -50), ["PauseMenu.ToggleSound"], "uiButtonMuted", (320, 72), menu),
                                        button("QuitButton", "Quit", (0, -140), ["PauseMenu.Quit"], "uiCancel", (320, 72), menu),
                                    ]}]}]}


def write(name, scene, folder=SCENES):
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(scene, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    write("Launch", launch())
    write("PauseMenu", pause_menu(), TEMPLATES)
    for m, levels in enumerate(CAMPAIGN):
        for i, n in enumerate(levels):
            write(n, level(n, m, i))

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


# ---- pieces every level-like scene starts from ----

def camera_offset(distance, tilt=55, look_z=0):
    # Where the level camera sits from what it follows: `distance` back along a `tilt`-degree view.
    return [0, round(distance * math.sin(math.radians(tilt)), 3),
            round(look_z - distance * math.cos(math.radians(tilt)), 3)]


def main_camera(offset, tilt=55):
    return {"name": "Main Camera", "tag": "MainCamera", "position": offset, "rotation": [tilt, 0, 0],
            "components": [{"type": "Camera", "FieldOfView": 50, "BackgroundColor": "sky"}]}


def level_camera(offset, tilt=55, follow="/Character"):
    # The rig the main camera follows, trailing `follow` with a little lag; the level manager
    # zooms its lens.
    return {"name": "LevelCamera", "position": offset, "rotation": [tilt, 0, 0],
            "components": [{"type": "CameraRig", "Follow": follow, "FollowOffset": offset, "FieldOfView": 50,
                            "Damping": 0.25}]}


def test_game_manager(xp=(5, 10, 15), database=None):
    # The game manager a scene opened on its own (`--scene`) carries, with the sound catalogue.
    manager = {"type": "GameManager", "initData": {
        "money": 0, "FreePoints": 0, "XP_For_Level": list(xp), "BaseHP": 100, "BaseDPS": 10, "BaseSpeed": 5,
        "HP_Per_Level": 10, "DPS_Per_Level": 2, "Speed_Per_Level": 0.25, "lastRegion": -1,
        "lastCompletedLevel": -1}}
    if database is not None:
        manager["PlayerPickablesDatabase"] = database
    return {"name": "GameManager", "components": [manager],
            "children": [{"name": "SoundsManager", "components": [catalogue()]}]}


def ground(size, tiling, z=0):
    # Walkable grass: a box `size` (x, z) wide with its top at height 0, centred at (0, z).
    return {"name": "Ground", "static": True, "layer": "Ground", "position": [0, -0.5, z],
            "scale": [size[0], 1, size[1]],
            "components": [{"type": "BoxCollider"}, {"type": "NavGeometry"},
                           {"type": "MeshRenderer", "Mesh": "cube", "Color": "ground", "Texture": "grass",
                            "TextureTiling": list(tiling), "CastShadows": False}]}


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
            "Speed_Per_Level": 0.25, "lastRegion": -1, "lastCompletedLevel": -1},
            "PlayerPickablesDatabase": ["@Soldier"]}],
         "children": [{"name": "SoundsManager", "components": [catalogue()]}]},
        {"name": "ScenesLoader", "components": [{"type": "ScenesLoader", "missions": [
            {"levels": [{"Name": n, "RewardCoins": 30 + 10 * i} for i, n in enumerate(m)]} for m in CAMPAIGN]}],
         "children": [{"name": "GlobalCanvas", "components": [
             canvas(100),
             full(), {"type": "UI_GlobalCanvas", "LoadingScreen": "./LoadingScreen", "PrivacyAgreement": "./PrivacyWindow",
              "LoadFailedMessage": "./LoadFailed"}],
             "children": [loading, window, load_failed]}]}]}


def level(name, mission, index):
    # The genre's tilted view: 55 degrees down, trailing the character with a little lag; the
    # level manager zooms the rig's lens.
    tilt, distance = 55, 20
    offset = camera_offset(distance, tilt)
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        main_camera(offset, tilt),
        level_camera(offset, tilt),
        ground((60, 60), (10, 10)),
        {"name": "Character", "template": "Character", "position": [0, 0, 0]},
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


# ---- the character, a target dummy, the experience widget and a range to try them on ----

def part(name, mesh, pos, scale, color, rot=None, children=None, shadows=True):
    o = {"name": name, "position": list(pos), "scale": scale if isinstance(scale, (int, float)) else list(scale),
         "components": [{"type": "MeshRenderer", "Mesh": mesh, "Color": color}]}
    if not shadows:
        o["components"][0]["CastShadows"] = False
    if rot:
        o["rotation"] = list(rot)
    if children:
        o["children"] = children
    return o


def pivot(name, pos, children, components=None, rot=None):
    o = {"name": name, "position": list(pos), "children": children}
    if components:
        o["components"] = components
    if rot:
        o["rotation"] = list(rot)
    return o


def gun():
    # 20 damage a second at 3.3 shots a second (TargetDPS retunes Damage when a point is spent).
    return [{"type": "Strat_BaseWeapon", "Owner": "../../..", "Damage": 6, "BurstInterval": 0.3, "ShootInterval": 0.1,
             "BurstShotCount": 1, "FirstDelay": 0.1, "ShotDelay": 0.02, "FlareDelay": 0.01, "BaseDeviation": 1.5,
             "DeviationPerShot": 0.5, "BulletTemplate": "@Bullet", "MuzzleFlareTemplate": "@MuzzleFlash",
             "MaxAngleToShoot": 180, "shotSoundName": "fx:shot"}]


def character():
    # Built around pivots the two animators turn: the legs animator on Body (hips, legs, the fall),
    # the torso animator on Torso (arms, recoil), which the controller yaws toward its target.
    def leg(name, x):
        return pivot(name, (x, 0.85, 0), [
            part("Thigh", "cube", (0, -0.38, 0), (0.2, 0.78, 0.24), "playerDark"),
            part("Boot", "cube", (0, -0.8, 0.05), (0.22, 0.1, 0.32), "gunMetal")])

    def arm(name, x):
        return pivot(name, (x, 0.56, 0), [
            part("Sleeve", "cube", (0, -0.26, 0), (0.14, 0.54, 0.16), "player"),
            part("Hand", "sphere", (0, -0.56, 0), 0.13, "skin")])

    torso = pivot("Torso", (0, 0.95, 0), [
        part("Chest", "cube", (0, 0.3, 0), (0.52, 0.62, 0.32), "player"),
        part("Pack", "cube", (0, 0.34, -0.21), (0.36, 0.42, 0.12), "playerDark"),
        part("Head", "sphere", (0, 0.82, 0), 0.34, "skin"),
        part("Helmet", "sphere", (0, 0.9, -0.01), (0.4, 0.24, 0.42), "playerDark"),
        arm("ArmL", -0.33), arm("ArmR", 0.33),
        pivot("Gun", (0.16, 0.5, 0.42), [
            part("Barrel", "cube", (0, 0, 0), (0.09, 0.12, 0.62), "gunMetal"),
            part("Stock", "cube", (0, -0.08, -0.18), (0.08, 0.16, 0.12), "gunMetal"),
            {"name": "Muzzle", "position": [0, 0.02, 0.34]}], gun())],
        [{"type": "Animator", "Controller": "CharacterTorso"}])
    body = pivot("Body", (0, 0, 0), [
        part("Hips", "cube", (0, 0.88, 0), (0.46, 0.18, 0.28), "playerDark"),
        leg("LegL", -0.14), leg("LegR", 0.14), torso],
        [{"type": "Animator", "Controller": "CharacterLegs"}])
    ring = {"name": "RadiusDisplay", "active": False, "position": [0, 0.03, 0], "rotation": [90, 0, 0], "scale": 2,
            "components": [{"type": "Canvas", "Mode": "WorldSpace"}, rect((1, 1))],
            "children": [{"name": "Ring", "components": [rect((3, 3)), {"type": "UiImage", "Color": "#ffffffb0",
                                                                        "Texture": "ring"}]}]}
    return {"name": "Character", "tag": "Player", "layer": "Player", "components": [
        {"type": "CapsuleCollider", "Center": [0, 0.95, 0], "Radius": 0.35, "Height": 1.9},
        {"type": "NavAgent", "Speed": 5, "AngularSpeed": 0, "Acceleration": 50, "Radius": 0.4, "Height": 1.9,
         "Avoidance": "None"},
        {"type": "Strat_HealthController", "Team": 0, "MaxHealth": 100, "HitFX": ["@HitBlood"],
         "BulletTargets": ["AimPoint"]},
        {"type": "Strat_Player", "MyHealthController": ".", "MoveSpeed": 5, "TorsoAnimator": "Body/Torso",
         "LegsAnimator": "Body", "NMA": ".", "PlayerWeapon": "Body/Torso/Gun", "RadiusDisplayObject": "RadiusDisplay",
         "RadiusDisplayRadius": "RadiusDisplay/Ring", "PlaceProbeObject": "PlaceProbe", "Muzzle": "Body/Torso/Gun/Muzzle",
         "ResetShootingOnNoTarget": 1, "ShootingAngle": 90, "TargetDPS": 20, "Autoshoot": True,
         "TargetFinder": "Sight", "PlayerTargetfinderCollider": "Sight"},
        # The carried money: coins pile up on CoinStack, behind the pack, 26 shown.
        {"type": "Strat_ResCollector", "ResourcesPar": "CoinStack", "DisplayMax": 25}, {"type": "PlayerScript"}],
        "children": [body, {"name": "AimPoint", "position": [0, 1.2, 0]},
                     {"name": "CoinStack", "position": [0, 0.62, -0.56]},
                     {"name": "Sight", "layer": "PlayerSight", "components": [
                         {"type": "BoxCollider", "IsTrigger": True, "Center": [0, 1, 0], "Size": [16, 3, 16]},
                         {"type": "Strat_TargetFinder", "Parent": ".."}]},
                     {"name": "PlaceProbe", "position": [0, 0, 2.2]}, ring]}


def target_dummy():
    # A standing team-1 target: something to shoot at while trying the character.
    return {"name": "TargetDummy", "layer": "Enemy", "components": [
        {"type": "CapsuleCollider", "Center": [0, 0.9, 0], "Radius": 0.35, "Height": 1.8},
        {"type": "Strat_HealthController", "Team": 1, "MaxHealth": 30, "SunkOnDeath": True,
         "HitFX": ["@HitBlood", "@HitSpark"], "DeathFX": ["@DeathBurst"], "BulletTargets": ["AimPoint"]}],
        "children": [part("Body", "capsule", (0, 0.8, 0), (0.6, 0.4, 0.5), "team1"),
                     part("Head", "sphere", (0, 1.55, 0), 0.36, "team1Light"),
                     part("Base", "cylinder", (0, 0.05, 0), (0.7, 0.05, 0.7), "team1Dark"),
                     {"name": "AimPoint", "position": [0, 1.1, 0]}]}


def player_avatar():
    # The experience widget: level badge, bar and "xp/need" over it; sits in a HUD canvas.
    return {"name": "PlayerAvatar", "components": [
        rect((250, 64), (16, -16), (0, 1), pivot=(0, 1)),
        {"type": "Strat_PlrCharAvatar", "xpValueText": "Bar/Value", "lvlText": "Badge/Level", "xpValueSlider": "Bar/Fill"}],
        "children": [
            {"name": "Badge", "components": [rect((64, 64), (32, 0), (0, 0.5)), {"type": "UiImage", "Color": "player",
                                                                               "Texture": "circle"}],
             "children": [text("Level", "1", (60, 60), (0, 0), 30, "uiText")]},
            {"name": "Bar", "components": [rect((176, 26), (158, 0), (0, 0.5)),
                                           {"type": "UiImage", "Color": "uiPanel", "Texture": "rounded"}],
             "children": [{"name": "Fill", "components": [rect((170, 20), (0, 0)),
                                                          {"type": "UiImage", "Color": "xp", "Texture": "rounded",
                                                           "FillAmount": 0}]},
                          text("Value", "0/5", (170, 26), (0, 0), 18, "uiText")]}]}


def character_range():
    # A small field where the character walks among standing dummies and shoots them.
    tilt, distance = 55, 16
    offset = camera_offset(distance, tilt)
    dummies = [(-4, 6), (0, 8), (3.5, 6.5), (6, 2.5), (-6.5, 1), (1.5, 12)]
    coins = [(0.8 * i - 0.4, 2 + 0.5 * i) for i in range(6)] + \
            [(-3 + 1.2 * math.cos(a * math.pi / 4), -2.5 + 1.2 * math.sin(a * math.pi / 4)) for a in range(8)]
    coins = [(round(x, 2), round(z, 2)) for x, z in coins]
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        main_camera(offset, tilt),
        level_camera(offset, tilt),
        test_game_manager([5, 10, 15]),
        ground((40, 40), (8, 8)),
        {"name": "Character", "template": "Character", "position": [0, 0, 0]},
        {"name": "Targets", "children": [{"name": f"Dummy{i}", "template": "TargetDummy", "position": [x, 0, z],
                                          "rotation": [0, 180, 0]} for i, (x, z) in enumerate(dummies)]},
        {"name": "Carriable", "children": [{"name": f"Soldier{i}", "template": "PickableSoldier", "position": [x, 0, z]}
                                           for i, (x, z) in enumerate([(-3, -4), (3, -4)])]},
        {"name": "Hud", "components": [canvas(), full()], "children": [
            {"name": "Joystick", "template": "Joystick"}, {"name": "PlayerAvatar", "template": "PlayerAvatar"},
            {"name": "GoldCounter", "template": "GoldCounter"},
            {"name": "PickupPanel", "template": "PickupPanel"}]},
        # Coins to walk through: a row ahead, a ring off to the left.
        {"name": "Coins", "children": [{"name": f"Coin{i}", "template": "Coin", "position": [x, 0, z]}
                                       for i, (x, z) in enumerate(coins)]}]}


# ---- a wave spawner and a scene to try the waves on ----

def enemy_spawner():
    # A red gate the waves walk out of, facing along its forward (+z); the route runs 16 m
    # ahead from the gate. While its waves run, an arrow at the screen edge points at it.
    path = {"name": "Path", "components": [{"type": "MovePath", "Points": ["./P0", "./P1", "./P2"]}],
            "children": [{"name": f"P{i}", "position": [0, 0, 8 * i]} for i in range(3)]}
    return {"name": "EnemySpawner", "components": [
        {"type": "EnemySpawner", "SpawnPoint": "./SpawnPoint", "MovePath": "./Path"}],
        "children": [
            {"name": "SpawnPoint", "position": [0, 0, 0.5]}, path,
            part("Pad", "cylinder", (0, 0.02, 0), (3.2, 0.02, 3.2), "team1Dark", shadows=False),
            part("PostL", "cube", (-1.7, 1.3, 0), (0.45, 2.6, 0.45), "team1Dark"),
            part("PostR", "cube", (1.7, 1.3, 0), (0.45, 2.6, 0.45), "team1Dark"),
            part("Lintel", "cube", (0, 2.75, 0), (4.1, 0.45, 0.6), "team1"),
            {"name": "Pointer", "components": [{"type": "ui_WorldOffscreenPointer", "PointedObject": "..",
                                                "PointerTemplate": "@OffscreenPointer"}]}]}


def wave_test():
    # Three short waves of walkers out of two gates at the far end of a field, a pair of tower
    # turrets holding the near end, and coins scattered where the character starts.
    tilt, distance = 55, 20
    offset = camera_offset(distance, tilt)
    gates = [("GateWest", (-8, 26)), ("GateEast", (8, 26))]

    def entry(gate, count, first, cooldown=1.5, health=40):
        return {"Enemy": "@EnemyWalker", "Count": count, "SpawnCooldown": cooldown, "FirstSpawnDelay": first,
                "Health": health, "Damage": 4, "Spawner": f"/Spawners/{gate}", "StartRad": 1.5}
    waves = [{"WaveContent": [entry("GateWest", 3, 3)]},
             {"WaveContent": [entry("GateWest", 3, 4), entry("GateEast", 3, 5)]},
             {"WaveContent": [entry("GateWest", 4, 4, 1.2), entry("GateEast", 4, 4, 1.2, 60)]}]
    coins = [(round(2.2 * math.cos(a * math.pi / 6), 2), round(3 + 2.2 * math.sin(a * math.pi / 6), 2))
             for a in range(12)] + [(round(-4 + 0.9 * i, 2), -3) for i in range(9)]
    return {"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        main_camera(offset, tilt),
        level_camera(offset, tilt),
        test_game_manager([5, 10, 15, 20, 30]),
        ground((40, 50), (8, 10), 10),
        {"name": "Character", "template": "Character", "position": [0, 0, 0]},
        {"name": "Defence", "children": [{"name": f"Tower{i}", "template": "TowerTurret", "position": [x, 0, 6]}
                                         for i, x in enumerate((-5, 5))]},
        {"name": "Spawners", "children": [{"name": n, "template": "EnemySpawner", "position": [x, 0, z],
                                           "rotation": [0, 180, 0]} for n, (x, z) in gates]},
        {"name": "Waves", "components": [{"type": "Strat_WaveSystem", "Waves": waves, "DowntimeTime": 6,
                                          "StartTime": 2}]},
        {"name": "Coins", "children": [{"name": f"Coin{i}", "template": "Coin", "position": [x, 0, z]}
                                       for i, (x, z) in enumerate(coins)]},
        {"name": "LevelHUD", "template": "LevelHUD", "override": {"Strat_LevelManager": {"ViewCamera": "/LevelCamera"}}}]}


def write(name, scene, folder=SCENES):
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(scene, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    write("Launch", launch())
    write("PauseMenu", pause_menu(), TEMPLATES)
    os.makedirs(os.path.join(TEMPLATES, "units"), exist_ok=True)
    os.makedirs(os.path.join(TEMPLATES, "ui"), exist_ok=True)
    write("Character", character(), os.path.join(TEMPLATES, "units"))
    write("TargetDummy", target_dummy(), os.path.join(TEMPLATES, "units"))
    write("PlayerAvatar", player_avatar(), os.path.join(TEMPLATES, "ui"))
    write("CharacterRange", character_range())
    os.makedirs(os.path.join(TEMPLATES, "level"), exist_ok=True)
    write("EnemySpawner", enemy_spawner(), os.path.join(TEMPLATES, "level"))
    write("WaveTest", wave_test())
    # The first mission's levels are real levels (tools/make_levels.py); the rest are placeholders.
    for m, levels in enumerate(CAMPAIGN):
        for i, n in enumerate(levels):
            if m > 0:
                write(n, level(n, m, i))

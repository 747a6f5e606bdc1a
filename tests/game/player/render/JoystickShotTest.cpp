// The joystick on a phone-sized screen, held up and to the left: ring, knob on the rim and the
// halo arc towards the push. Saves <build>/screenshots/joystick.png for a look by eye.
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

TEST(JoystickShot, HeldUpAndLeft) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;

    SceneObject* ground = world.CreateObject("Ground");
    ground->SetLocalScale({40, 0.2f, 40});
    ground->AddComponent<MeshRenderer>()->material.Color = Color::FromHex("#6b8f4e");
    SceneObject* cam = world.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->SetPosition({0, 12, -8});
    cam->LookAt({0, 0, 2});

    SceneObject* hud = world.CreateObject("HUD");
    auto* canvas = hud->AddComponent<Canvas>();
    canvas->ReferenceResolution = {540, 720};
    canvas->ScaleMode = CanvasScale::Fit;
    SceneObject* stored = world.Template("Joystick");
    ASSERT_NE(stored, nullptr);
    SceneObject* joystick = world.Instantiate(*stored, hud);
    world.Step(1.0f / 60);

    const Vec2 rest(joystick->Find("Base")->position());
    UiSystem& ui = world.System<UiSystem>();
    ui.InjectPointer(1, rest + Vec2(10, 10), true);
    world.Step(1.0f / 60);
    ui.InjectPointer(1, rest + Vec2(-200, 200), true);
    world.Step(1.0f / 60);
    EXPECT_TRUE(joystick->Find("Base/Halo")->activeInTree());

    EXPECT_TRUE(screen.Save("joystick.png"));
}

} // namespace
} // namespace strat

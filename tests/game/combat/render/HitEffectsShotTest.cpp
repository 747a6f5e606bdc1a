// A row of actors under fire: hit effects on each, one dies with its death effect. Saves a
// screenshot to <build>/screenshots/hit_effects.png for a look by eye.
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "game/combat/Strat_HealthController.h"
#include "game/meta/GameManager.h"

#include "helpers/ShotWorld.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// The scene is built and stepped once, then three rounds of hits land before the life flags and
// particle counts are checked. The middle actor takes 3 x 25 = 75 against 50 health and dies; the
// others lose 3 x 5 = 15 and live.
TEST(HitEffectsShot, ARowOfActorsTakesHitsAndOneDies) {
    test::ShotWorld screen;
    STRAT_OPEN_SHOT_WORLD(screen);
    World& world = *screen.world;
    world.CreateObject("GameManager")->AddComponent<GameManager>();

    SceneObject* ground = world.CreateObject("Ground");
    ground->SetLocalScale({24, 0.2f, 24});
    ground->SetPosition({0, -0.1f, 4});
    ground->AddComponent<MeshRenderer>()->material.Color = Color::FromHex("#6b8f4e");

    SceneObject* cam = world.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->FieldOfView = 50;
    cam->SetPosition({0, 6, -12});
    cam->LookAt({0, 0.5f, 2});

    std::vector<Strat_HealthController*> row;
    for (int i = 0; i < 5; ++i) {
        SceneObject* o = world.CreateObject("Actor" + std::to_string(i));
        // For i from 0 to 4 x runs -3.2, -1.6, 0, 1.6, 3.2, so the row is centred on the camera's
        // x and index 2 is the middle.
        o->SetPosition({-3.2f + 1.6f * float(i), 0, 2});
        SceneObject* body = world.CreateObject("Body", o);
        body->SetLocalPosition({0, 1, 0});
        auto* mesh = body->AddComponent<MeshRenderer>();
        mesh->Mesh = Mesh::Primitive("capsule");
        mesh->material.Color = Color::FromHex("#4a6fa5");
        auto* hc = o->AddComponent<Strat_HealthController>();
        hc->Team = 1;
        hc->MaxHealth = 50;
        hc->HitFX = {world.Template("HitSpark"), world.Template("HitBlood")};
        hc->DeathFX = {world.Template("DeathBurst")};
        // Names the body child rather than the actor, because the effects counted below are
        // children of the actor itself.
        hc->disableOnDeath = {body};
        row.push_back(hc);
    }
    world.Step(1.0f / 60);

    // Shots from the camera's side, several per actor; the middle one takes a killing burst.
    for (int shot = 0; shot < 3; ++shot) {
        for (size_t i = 0; i < row.size(); ++i) {
            Strat_DamageInstance d;
            d.Damage = i == 2 ? 25 : 5;
            d.Velocity = {0, 0, 1};
            // The hit climbs across the body from shot to shot: offsets (-0.3, 0.8), (0, 1.2),
            // then (0.3, 1.6), with z -0.5 towards the camera.
            d.ContactPoint =
                row[i]->object().position() + Vec3(0.3f * float(shot - 1), 0.8f + 0.4f * float(shot), -0.5f);
            row[i]->DealDamage(d);
        }
        // Also runs after the last round, so the picture shows the final hits four frames old.
        for (int f = 0; f < 4; ++f) world.Step(1.0f / 60);
    }
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(row[i]->Alive, i != 2) << i;

    // Effects hang under the actor they belong to.
    int hitParticles = 0, deathParticles = 0;
    std::vector<ParticleEffect*> effects;
    for (Strat_HealthController* hc : row)
        for (SceneObject* fx : hc->object().children()) {
            effects.clear();
            fx->GetComponentsInChildren(effects);
            // rfind from position 0 is a prefix test, so a suffix after the name does no harm. The
            // body child falls into the hit sum too, but carries no ParticleEffect and adds
            // nothing.
            int& sum = fx->name().rfind("DeathBurst", 0) == 0 ? deathParticles : hitParticles;
            for (ParticleEffect* e : effects) sum += e->particleCount();
        }
    // EXPECT rather than ASSERT lets the picture be saved even when a count fails.
    EXPECT_GT(hitParticles, 0);
    EXPECT_GT(deathParticles, 0);

    EXPECT_TRUE(screen.Save("hit_effects.png"));
}

} // namespace
} // namespace strat

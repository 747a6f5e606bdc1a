#pragma once
// A world stepped by hand, one physics tick (0.02 s) per frame, plus helpers that build tiny
// scenes and a spy that records the trigger reports it gets.
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strat::testing {

// Records "enter:<other object>" etc., with the tick number.
class TriggerSpy : public Component {
public:
    static constexpr const char* kTypeName = "TriggerSpy"; // loadable in test scenes
    struct Entry {
        int tick;
        std::string what;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> log;
    int enters = 0, stays = 0, exits = 0;
    static inline int tick = 0;
    void OnTriggerEnter(Collider& c) override {
        ++enters;
        log.push_back({tick, "enter:" + c.object().name()});
    }
    void OnTriggerStay(Collider& c) override {
        ++stays;
        log.push_back({tick, "stay:" + c.object().name()});
    }
    void OnTriggerExit(Collider& c) override {
        ++exits;
        log.push_back({tick, "exit:" + c.object().name()});
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override { TriggerSpy::tick = 0; }
    PhysicsWorld& physics() { return world.System<PhysicsWorld>(); }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++TriggerSpy::tick;
            world.Step(0.02f);
        }
    }
    SceneObject* Object(const char* name, Vec3 pos, bool isStatic = false) {
        SceneObject* o = world.CreateObject(name);
        o->SetStatic(isStatic);
        o->SetPosition(pos);
        return o;
    }
    template <class C>
    C* Add(SceneObject* o, bool trigger = false) {
        C* c = o->AddComponent<C>();
        c->IsTrigger = trigger; // edits after enabling are picked up at the next step
        return c;
    }
    SphereCollider* Sphere(SceneObject* o, float r, bool trigger = false) {
        auto* c = Add<SphereCollider>(o, trigger);
        c->Radius = r;
        return c;
    }
    BoxCollider* Box(SceneObject* o, Vec3 size, bool trigger = false) {
        auto* c = Add<BoxCollider>(o, trigger);
        c->Size = size;
        return c;
    }
    TriggerSpy* Spy(SceneObject* o) { return o->AddComponent<TriggerSpy>(); }
    World world;
};

} // namespace strat::testing

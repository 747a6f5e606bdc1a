// Component lookups by cast table: exact class, base class and interfaces (laid out before and
// after the component part), through every lookup that uses the table.
#include "engine/core/World.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Neither interface derives from Component, so a pointer to one lies at some distance from the
// Component part of the same object. A lookup that starts from a Component pointer has to add that
// distance.
class IHit {
public:
    virtual ~IHit() = default;
    virtual int Hit() const = 0;
};
class ITagged {
public:
    virtual ~ITagged() = default;
    virtual int Tag() const = 0;
};

// Sits between Component and the two interface classes so that a lookup by Base has to match After
// and Before but pass over Plain.
class Base : public Component {};
// The interface after the component part: a positive offset.
class After final : public Base, public IHit {
public:
    // The return values 1, 2 and 7 differ on purpose of the checks: a call through a wrongly
    // shifted pointer shows up as a wrong number as well as a wrong address.
    int Hit() const override { return 1; }
};
// The interfaces before it: offsets the other way, different from After's.
class Before final : public ITagged, public IHit, public Base {
public:
    int Hit() const override { return 2; }
    int Tag() const override { return 7; }
};
class Plain final : public Component {};

TEST(ComponentLookupTest, ExactBaseAndInterfaceLookupsAgreeWithTheClassTree) {
    World world;
    SceneObject* a = world.CreateObject("a");
    // The order of these two adds matters below: both match Component, and the first one added is
    // expected back.
    Plain* plain = a->AddComponent<Plain>();
    After* after = a->AddComponent<After>();
    SceneObject* b = world.CreateObject("b");
    Before* before = b->AddComponent<Before>();

    // Asked twice: once learning the offsets, once from the table.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(a->GetComponent<Plain>(), plain);
        EXPECT_EQ(a->GetComponent<After>(), after);
        // Plain was added first but is no Base, so the search has to go on to After.
        EXPECT_EQ(a->GetComponent<Base>(), after);
        EXPECT_EQ(a->GetComponent<Component>(), plain);
        // After and Before share Base and IHit, yet neither is the other, so a match on a common
        // base must not count as a match on the class.
        EXPECT_EQ(a->GetComponent<Before>(), nullptr);
        EXPECT_EQ(a->GetComponent<ITagged>(), nullptr);
        ASSERT_NE(a->GetComponent<IHit>(), nullptr);
        EXPECT_EQ(a->GetComponent<IHit>()->Hit(), 1);
        // The static_cast applies the compiler's own offset, which makes it the reference for the
        // one taken from the table.
        EXPECT_EQ(a->GetComponent<IHit>(), static_cast<IHit*>(after));

        EXPECT_EQ(b->GetComponent<Base>(), before);
        EXPECT_EQ(b->GetComponent<IHit>(), static_cast<IHit*>(before));
        EXPECT_EQ(b->GetComponent<IHit>()->Hit(), 2);
        EXPECT_EQ(b->GetComponent<ITagged>()->Tag(), 7);
        EXPECT_EQ(b->GetComponent<After>(), nullptr);
        // ComponentOf gives back the component itself, not the interface pointer, hence no cast on
        // the expected side.
        EXPECT_EQ(b->ComponentOf<ITagged>(), before);
    }

    std::vector<IHit*> hits;
    world.FindComponents(hits);
    // The initializer converts both pointers to IHit*, so the comparison covers the adjusted
    // addresses and the order of the two objects.
    EXPECT_EQ(hits, (std::vector<IHit*>{after, before}));
    EXPECT_EQ(world.FindComponent<ITagged>(), static_cast<ITagged*>(before));

    // Children and parents.
    SceneObject* child = world.CreateObject("child", a);
    // Object a has no ITagged of its own, so the search below has to reach the child; After is
    // missing on the child, so that search has to climb to a.
    Before* deep = child->AddComponent<Before>();
    EXPECT_EQ(a->GetComponentInChildren<ITagged>(), static_cast<ITagged*>(deep));
    EXPECT_EQ(child->GetComponentInParent<After>(), after);
    child->SetActive(false);
    // The component is still enabled here; its object being inactive is enough to hide it unless
    // inactive ones are asked for.
    EXPECT_EQ(a->GetComponentInChildren<ITagged>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<ITagged>(true), static_cast<ITagged*>(deep));

    // A component queued for destruction is no longer found.
    world.Destroy(after);
    // No Step has run since Destroy, so the lookup must ignore a queued component at once. Plain
    // is still on the object but is neither an IHit nor a Base.
    EXPECT_EQ(a->GetComponent<IHit>(), nullptr);
    EXPECT_EQ(a->GetComponent<Base>(), nullptr);
}

TEST(ComponentLookupTest, InterfaceRefsFollowTheirTargetAndCopies) {
    World world;
    SceneObject* tmpl = world.CreateTemplate("T");
    Before* original = tmpl->AddComponent<Before>();
    // The Ref is built from an interface pointer, not from a Component pointer, and must still
    // follow the component's lifetime.
    Ref<IHit> ref(static_cast<IHit*>(original));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->Hit(), 2);
    Ref<ITagged> tagged(static_cast<ITagged*>(original));
    EXPECT_EQ(tagged->Tag(), 7);

    // Instantiate<T> finds the copy's matching component.
    Before* copy = world.Instantiate(*original, Vec3(1, 0, 0), Quat(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->object().GetComponent<ITagged>()->Tag(), 7);

    Ref<IHit> toCopy(static_cast<IHit*>(copy));
    world.Destroy(&copy->object());
    world.Step(1.0f / 60);
    // The Step lets the queued destruction go through first. The copy's Ref then reads as empty,
    // while the Ref to the template's component is unaffected.
    EXPECT_FALSE(toCopy);
    EXPECT_EQ(toCopy.get(), nullptr);
    EXPECT_TRUE(ref);
}

// The finds as a walk over every object in slot order would give them.
template <class T>
std::vector<T*> WalkAll(const World& w, bool inactive) {
    std::vector<T*> out;
    w.ForEachObject([&](SceneObject& o) {
        // Templates and queued objects are left out whatever the flag says; the flag decides only
        // about objects inactive in the tree.
        if (!o.isTemplate() && !o.destroyQueued() && (inactive || o.activeInTree())) o.GetComponents<T>(out);
    });
    return out;
}
template <class T>
T* WalkFirst(const World& w, bool inactive) {
    T* found = nullptr;
    w.ForEachObject([&](SceneObject& o) {
        // The walk has no early exit, so testing found here makes the rest of it do nothing and
        // keeps the first match.
        if (found || o.isTemplate() || o.destroyQueued() || (!inactive && !o.activeInTree())) return;
        // One component per object is considered: if it is disabled and inactive ones are not
        // wanted, the walk moves on to the next object.
        if (Component* c = o.ComponentOf<T>())
            if (inactive || c->enabled()) found = detail::Cast<T>(c);
    });
    return found;
}
template <class T>
void ExpectFindsAsTheWalk(const World& w) {
    for (bool inactive : {false, true}) {
        SCOPED_TRACE(inactive);
        std::vector<T*> found;
        w.FindComponents(found, inactive);
        EXPECT_EQ(found, WalkAll<T>(w, inactive));
        EXPECT_EQ(w.FindComponent<T>(inactive), WalkFirst<T>(w, inactive));
    }
}

// Finds read a by-class index: through reused slots, copies, templates, switched-off objects and
// components, and destruction, they must answer as the walk does, and in its order.
TEST(ComponentLookupTest, FindsAnswerAsAWalkOverEveryObject) {
    World world;
    SceneObject* tmpl = world.CreateTemplate("T");
    tmpl->AddComponent<Before>();
    // Copies of this template carry a Before on the root and an After on the child, so one
    // Instantiate adds two matches for IHit and Base on different objects.
    world.CreateObject("part", tmpl)->AddComponent<After>();
    std::vector<SceneObject*> objects;
    // A fixed seed repeats the same sequence, so a failing step number can be run again.
    Random random(5);
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // The upper bound is excluded, as the index into objects needs, so pick runs from 0 to 7:
        // two values create, one steps the world and the other five change something.
        const int pick = random.Range(0, 8);
        SceneObject* some = objects.empty() ? nullptr : objects[size_t(random.Range(0, int(objects.size())))];
        switch (pick) {
        case 0:
        case 1: {
            SceneObject* o = world.CreateObject("o", some && random.Range(0, 2) ? some : nullptr);
            if (random.Range(0, 2)) o->AddComponent<Plain>();
            if (random.Range(0, 2)) o->AddComponent<After>();
            if (random.Range(0, 2)) o->AddComponent<Before>();
            objects.push_back(o);
            break;
        }
        case 2:
            objects.push_back(world.Instantiate(*tmpl, some));
            break;
        case 3:
            if (some) some->SetActive(!some->activeSelf());
            break;
        case 4:
            if (some && !some->components().empty()) {
                Component& c = *some->components()[size_t(random.Range(0, int(some->components().size())))];
                c.SetEnabled(!c.enabled());
            }
            break;
        case 5:
            if (some && !some->components().empty()) world.Destroy(some->components().front().get());
            break;
        case 6:
            // The pointer stays in objects until the next Step, so later picks can also land on an
            // object that is already queued.
            if (some) world.Destroy(some);
            break;
        default:
            world.Step(1.0f / 60);
            // The step may have destroyed children along with their parents, so the list is pruned
            // against the live objects, comparing addresses without reading through the old
            // pointers.
            std::erase_if(objects, [&](SceneObject* o) {
                bool alive = false;
                world.ForEachObject([&](SceneObject& x) { alive |= &x == o; });
                return !alive;
            });
            break;
        }
        // Runs after every change, including those where destruction is queued but no Step has
        // followed.
        ExpectFindsAsTheWalk<IHit>(world);
        ExpectFindsAsTheWalk<Base>(world);
        ExpectFindsAsTheWalk<Plain>(world);
        size_t inPlay = 0;
        // Unlike the walks above, this count does not test destroyQueued.
        world.ForEachObject([&](SceneObject& o) { inPlay += !o.isTemplate() && o.activeInTree(); });
        EXPECT_EQ(world.objectsInPlay(), inPlay);
        // Stops at the first bad step, before its failure repeats through the remaining ones.
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
} // namespace strat

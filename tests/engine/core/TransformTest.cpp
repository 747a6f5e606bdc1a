// Cached world poses and their version: reads after changes anywhere up the chain, re-parenting,
// and chains deep enough that a recursive walk would overflow or go quadratic.
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <functional>

namespace strat {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(TransformTest, CachedPosesFollowEveryChangeUpTheChain) {
    World world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* mid = world.CreateObject("mid", root);
    SceneObject* leaf = world.CreateObject("leaf", mid);
    mid->SetLocalPosition({0, 0, 2});
    leaf->SetLocalPosition({1, 0, 0});
    ExpectNear(leaf->position(), {1, 0, 2});

    root->SetLocalRotation(math::Euler(0, 90, 0)); // +Z turns to +X
    ExpectNear(leaf->position(), {2, 0, -1});
    ExpectNear(leaf->forward(), {1, 0, 0});
    root->SetLocalScale({2, 2, 2});
    ExpectNear(leaf->position(), {4, 0, -2});
    ExpectNear(leaf->worldScale(), {2, 2, 2});
    ExpectNear(leaf->TransformPoint({0, 0, 1}), {6, 0, -2});
    ExpectNear(leaf->InverseTransformPoint(leaf->TransformPoint({0.5f, 1, -3})), {0.5f, 1, -3});
    const Vec4 m = leaf->localToWorld() * Vec4(0, 0, 0, 1);
    ExpectNear(Vec3(m), leaf->position());

    // Re-parenting keeps the world pose by default, and the new parent's moves are followed.
    SceneObject* other = world.CreateObject("other");
    other->SetPosition({10, 0, 0});
    leaf->SetParent(other);
    ExpectNear(leaf->position(), {4, 0, -2});
    other->SetPosition({20, 0, 0});
    ExpectNear(leaf->position(), {14, 0, -2});
    // A world write on the child goes through the fresh parent pose.
    leaf->SetPosition({0, 5, 0});
    ExpectNear(leaf->position(), {0, 5, 0});
    ExpectNear(leaf->localPosition(), {-20, 5, 0});
}

TEST(TransformTest, WorldPoseVersionChangesExactlyWhenThePoseMayHaveChanged) {
    World world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* child = world.CreateObject("child", root);
    SceneObject* grandchild = world.CreateObject("grandchild", child);
    SceneObject* sibling = world.CreateObject("sibling");

    struct Case {
        const char* what;
        std::function<void()> change;
        bool root, child, grandchild, sibling;
    };
    const Case cases[] = {
        {"nothing", [] {}, false, false, false, false},
        {"own local move",
         [&] {
             grandchild->SetLocalPosition({1, 0, 0});
         },
         false, false, true, false},
        {"parent turns", [&] { child->SetLocalRotation(math::Euler(0, 30, 0)); }, false, true, true, false},
        {"root scales",
         [&] {
             root->SetLocalScale({2, 1, 1});
         },
         true, true, true, false},
        {"re-parented", [&] { child->SetParent(sibling, false); }, false, true, true, false},
        // Two changes before anyone reads: the second must not be lost behind the first.
        {"two root moves",
         [&] {
             sibling->SetLocalPosition({1, 0, 0});
             sibling->SetLocalPosition({2, 0, 0});
         },
         false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t before[] = {root->worldPoseVersion(), child->worldPoseVersion(),
                                   grandchild->worldPoseVersion(), sibling->worldPoseVersion()};
        c.change();
        EXPECT_EQ(root->worldPoseVersion() != before[0], c.root);
        EXPECT_EQ(child->worldPoseVersion() != before[1], c.child);
        EXPECT_EQ(grandchild->worldPoseVersion() != before[2], c.grandchild);
        EXPECT_EQ(sibling->worldPoseVersion() != before[3], c.sibling);
    }

    // A system that reads only versions (never the pose) still sees each later change.
    const uint64_t v1 = grandchild->worldPoseVersion();
    sibling->SetLocalPosition({3, 0, 0});
    const uint64_t v2 = grandchild->worldPoseVersion();
    sibling->SetLocalPosition({4, 0, 0});
    EXPECT_NE(v1, v2);
    EXPECT_NE(v2, grandchild->worldPoseVersion());
}

TEST(TransformTest, TenThousandDeepChainNeitherRecursesNorGoesQuadratic) {
    World world;
    constexpr int kDepth = 10000;
    SceneObject* root = world.CreateObject("r");
    SceneObject* leaf = root;
    for (int i = 1; i < kDepth; ++i) {
        leaf = world.CreateObject("n", leaf);
        leaf->SetLocalPosition({0, 1, 0});
    }
    const std::string path = leaf->Path();
    EXPECT_EQ(path.size(), 2 + size_t(kDepth - 1) * 2);
    EXPECT_EQ(path.substr(0, 6), "/r/n/n");
    ExpectNear(leaf->position(), {0, kDepth - 1, 0});

    // Every object read after a root move: one pass down the chain, not one per object.
    root->SetLocalPosition({5, 0, 0});
    const uint64_t v = leaf->worldPoseVersion();
    for (SceneObject* o = leaf; o; o = o->parent()) EXPECT_FALSE(o->worldPoseStale());
    ExpectNear(leaf->position(), {5, kDepth - 1, 0});
    root->SetLocalPosition({6, 0, 0});
    EXPECT_NE(leaf->worldPoseVersion(), v);
    float sum = 0;
    for (SceneObject* o = leaf; o; o = o->parent()) sum += o->position().x;
    EXPECT_FLOAT_EQ(sum, 6.0f * kDepth);
    world.Step(1.0f / 60); // validation walks the chain too

    // Switching and destroying the whole chain walks it without recursion as well.
    root->SetActive(false);
    EXPECT_FALSE(leaf->activeInTree());
    root->SetActive(true);
    EXPECT_TRUE(leaf->activeInTree());
    world.Destroy(root);
    world.Step(1.0f / 60);
    EXPECT_EQ(world.objectCount(), 0u);
}

} // namespace
} // namespace strat

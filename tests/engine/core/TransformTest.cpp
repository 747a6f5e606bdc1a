// Cached world poses and their version: reads after changes anywhere up the chain, re-parenting,
// and chains deep enough that a recursive walk would overflow or go quadratic.
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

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

// A child's position comes from its parent's matrix, whether or not that matrix was built: the
// shortcut for a root parent must give the very same floats, or seeded runs drift.
TEST(TransformTest, ChildPositionsAreTheParentMatrixsNumbersBitForBit) {
    World world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* mid = world.CreateObject("mid", root);
    SceneObject* child = world.CreateObject("child", root);
    SceneObject* deep = world.CreateObject("deep", mid);
    child->SetLocalPosition({0.37f, -1.9f, 2.71f});
    deep->SetLocalPosition({-3.3f, 0.1f, 7.7f});
    mid->SetLocalPosition({1.1f, 0.3f, -0.7f});
    mid->SetLocalRotation(math::Euler(13, 71, -5));
    const auto expectExact = [](const SceneObject& o) {
        const Vec3 expected = Vec3(o.parent()->localToWorld() * Vec4(o.localPosition(), 1));
        EXPECT_EQ(o.position().x, expected.x) << o.name();
        EXPECT_EQ(o.position().y, expected.y) << o.name();
        EXPECT_EQ(o.position().z, expected.z) << o.name();
    };
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        root->SetLocalPosition({0.1f * float(k) - 3.7f, 11.3f, 1.0f / float(k + 3)});
        root->SetLocalRotation(math::Euler(float(k) * 17.3f, float(k) * 41.9f, 3.1f));
        root->SetLocalScale({1.7f, 0.6f + 0.1f * float(k), 2.3f});
        // Odd rounds build the root's matrix before the children are read.
        if (k % 2) (void)root->localToWorld();
        (void)child->position();
        (void)deep->position();
        expectExact(*child);
        expectExact(*mid);
        expectExact(*deep);
    }
}

TEST(TransformTest, AMoveMarksLeafAndBranchChildrenPastAStaleOne) {
    World world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* leafA = world.CreateObject("leafA", root);
    SceneObject* branch = world.CreateObject("branch", root);
    SceneObject* leafB = world.CreateObject("leafB", root);
    SceneObject* twig = world.CreateObject("twig", branch);
    SceneObject* tip = world.CreateObject("tip", twig);
    for (SceneObject* o : {leafA, branch, leafB, twig, tip}) o->SetLocalPosition({0, 1, 0});
    for (SceneObject* o : {leafA, leafB, tip}) (void)o->position();
    leafA->SetLocalPosition({0, 3, 0}); // stale when the root moves: the walk goes on past it
    const std::vector<SceneObject*> rest = {branch, leafB, twig, tip};
    std::vector<uint64_t> before;
    for (SceneObject* o : rest) before.push_back(o->worldPoseVersion());
    root->SetLocalPosition({5, 0, 0});
    for (SceneObject* o : {root, leafA, branch, leafB, twig, tip})
        EXPECT_TRUE(o->worldPoseStale()) << o->name();
    for (size_t k = 0; k < rest.size(); ++k)
        EXPECT_NE(rest[k]->worldPoseVersion(), before[k]) << rest[k]->name();
    ExpectNear(leafA->position(), {5, 3, 0});
    ExpectNear(leafB->position(), {5, 1, 0});
    ExpectNear(tip->position(), {5, 3, 0});
}

// Claims: one part of a pass holds a root, so only it writes below; the others leave stale
// objects there alone, and a later pass takes the root over.
TEST(TransformTest, SharedPoseRefreshCleansOnlyBelowRootsItsPartHolds) {
    World world;
    SceneObject* root = world.CreateObject("root");
    SceneObject* child = world.CreateObject("child", root);
    SceneObject* grandchild = world.CreateObject("grandchild", child);
    SceneObject* other = world.CreateObject("other"); // another tree, free for any part
    child->SetLocalPosition({1, 0, 0});
    grandchild->SetLocalPosition({0, 1, 0});
    constexpr uint16_t kPass1 = 1 << 8, kPass2 = 2 << 8;

    root->SetLocalPosition({10, 0, 0});
    other->SetLocalPosition({3, 0, 0});
    EXPECT_TRUE(grandchild->RefreshPoseShared(kPass1 | 0)); // takes the root for part 0
    for (SceneObject* o : {root, child, grandchild}) EXPECT_FALSE(o->worldPoseStale()) << o->name();
    EXPECT_TRUE(child->RefreshPoseShared(kPass1 | 3)); // clean: true whoever holds the root
    EXPECT_TRUE(other->RefreshPoseShared(kPass1 | 3));
    EXPECT_FALSE(other->worldPoseStale());

    root->SetLocalPosition({20, 0, 0});
    EXPECT_FALSE(child->RefreshPoseShared(kPass1 | 1)); // part 0 holds it in this pass
    EXPECT_FALSE(grandchild->RefreshPoseShared(kPass1 | 3));
    for (SceneObject* o : {root, child, grandchild}) EXPECT_TRUE(o->worldPoseStale()) << o->name();
    EXPECT_TRUE(child->RefreshPoseShared(kPass1 | 0));
    EXPECT_FALSE(child->worldPoseStale());
    EXPECT_TRUE(grandchild->worldPoseStale()); // only the chain asked for is cleaned

    root->SetLocalPosition({30, 0, 0});
    EXPECT_TRUE(grandchild->RefreshPoseShared(kPass2 | 1)); // a new pass: any part may take it
    ExpectNear(grandchild->position(), {31, 1, 0});
    root->SetLocalPosition({40, 0, 0});
    EXPECT_FALSE(grandchild->RefreshPoseShared(kPass2 | 0));
    EXPECT_TRUE(grandchild->worldPoseStale());
}

// Several threads cleaning one forest, parts interleaved so that they meet under the same roots:
// every pose ends as one thread would have made it, bit for bit.
TEST(TransformTest, PosesCleanedOnSeveralThreadsMatchOneThread) {
    struct Forest {
        World world;
        std::vector<SceneObject*> all;
        explicit Forest(int roots) {
            for (int r = 0; r < roots; ++r) {
                SceneObject* root = world.CreateObject("r");
                all.push_back(root);
                for (int c = 0; c < 3; ++c) {
                    SceneObject* child = world.CreateObject("c", root);
                    child->SetLocalPosition({float(c), 0.5f, -1});
                    child->SetLocalRotation(math::Euler(0, 30.0f * float(c), 10));
                    all.push_back(child);
                    for (int g = 0; g < 2; ++g) {
                        SceneObject* leaf = world.CreateObject("g", child);
                        leaf->SetLocalPosition({0.25f, float(g), 2});
                        all.push_back(leaf);
                    }
                }
            }
        }
        void Move(int round) {
            for (size_t i = 0; i < all.size(); i += 10) {
                SceneObject* root = all[i];
                if ((i / 10 + size_t(round)) % 3 == 0) continue; // some trees stay put
                root->SetLocalPosition({float(i) * 0.3f, float(round), 1.5f});
                root->SetLocalRotation(math::Euler(float(round) * 7, float(i), 0));
                root->SetLocalScale({1, 1.5f, 0.75f});
                all[i + 1 + size_t(round) % 9]->SetLocalPosition({float(round), 0, 0});
            }
        }
    };
    constexpr int kRoots = 300, kThreads = 4;
    Forest one(kRoots), many(kRoots);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        one.Move(round);
        many.Move(round);
        for (SceneObject* o : one.all) (void)o->position();
        std::vector<std::vector<SceneObject*>> left(kThreads);
        std::vector<std::thread> threads;
        const uint16_t pass = uint16_t((round + 1) << 8);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Deepest first, every kThreads-th object: each tree is shared by all parts.
                for (size_t i = many.all.size(); i-- > 0;)
                    if (int(i % kThreads) == t && !many.all[i]->RefreshPoseShared(uint16_t(pass | t)))
                        left[size_t(t)].push_back(many.all[i]);
            });
        for (std::thread& th : threads) th.join();
        // What the parts left goes through the pass on one thread, as the physics sync does.
        for (const auto& l : left)
            for (SceneObject* o : l) (void)o->position();
        for (size_t i = 0; i < one.all.size(); ++i) {
            const Vec3 a = one.all[i]->position(), b = many.all[i]->position();
            const Quat qa = one.all[i]->rotation(), qb = many.all[i]->rotation();
            ASSERT_TRUE(a == b && qa == qb) << i;
        }
    }
}

} // namespace
} // namespace strat

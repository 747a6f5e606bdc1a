#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace strat {
namespace {

TEST(Random, MatchesThePcg32ReferenceStream) {
    // The published PCG32 demo values for seed 42, stream 54: replays must not depend on the
    // platform or standard library.
    Random r(42);
    const uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (uint32_t e : expected) EXPECT_EQ(e, r.NextU32());
}

TEST(Random, SameSeedSameSequenceAndReseedReplays) {
    auto draw = [](Random& r) {
        std::vector<float> out;
        for (int i = 0; i < 200; ++i) {
            out.push_back(r.Value());
            out.push_back(static_cast<float>(r.Range(-5, 50)));
            out.push_back(r.InsideUnitSphere().x);
            out.push_back(r.Rotation().w);
        }
        return out;
    };
    Random a(7), b(7), c(8);
    std::vector<float> first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.Seed(7);
    EXPECT_EQ(first, draw(a));
}

TEST(Random, IntRangeExcludesUpperBound) {
    struct Case {
        int a, b;
    } cases[] = {{0, 3}, {-3, -1}, {10, 11}, {-2, 2}};
    Random r(1);
    for (const Case& c : cases) {
        std::vector<int> seen(static_cast<size_t>(c.b - c.a), 0);
        for (int i = 0; i < 2000; ++i) {
            int v = r.Range(c.a, c.b);
            ASSERT_GE(v, c.a);
            ASSERT_LT(v, c.b);
            ++seen[static_cast<size_t>(v - c.a)];
        }
        for (size_t k = 0; k < seen.size(); ++k) EXPECT_GT(seen[k], 0) << c.a + int(k) << " never drawn";
    }
    // An empty or reversed range gives its lower bound and must not divide by zero.
    EXPECT_EQ(5, r.Range(5, 5));
    EXPECT_EQ(5, r.Range(5, 2));
    // The widest range neither overflows nor leaves the bounds.
    for (int i = 0; i < 1000; ++i) EXPECT_LT(r.Range(INT_MIN, INT_MAX), INT_MAX);
}

TEST(Random, IntRangeIsUnbiased) {
    Random r(3);
    int counts[10] = {};
    const int n = 100000;
    for (int i = 0; i < n; ++i) ++counts[r.Range(0, 10)];
    for (int c : counts) EXPECT_NEAR(n / 10, c, n / 10 * 0.05);
}

TEST(Random, FloatRangeStaysWithinBothBounds) {
    Random r(5);
    struct Case {
        float a, b;
    } cases[] = {{0.1f, 0.7f}, {-3, 3}, {2, -1}, {1e6f, 1e6f + 1}};
    for (const Case& c : cases) {
        float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        double sum = 0;
        for (int i = 0; i < 20000; ++i) {
            float v = r.Range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            sum += v;
        }
        EXPECT_NEAR((lo + hi) / 2, sum / 20000, (hi - lo) * 0.02);
    }
    EXPECT_EQ(2.0f, r.Range(2.0f, 2.0f));
    for (int i = 0; i < 1000; ++i) {
        float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(Random, GeometricDrawsAreUniform) {
    // Uniform area/volume shows in the mean squared radius: 1/2 for the disc, 3/5 for the ball;
    // a uniform direction (and +Z under a uniform rotation) has each squared component 1/3 on average.
    Random r(11);
    const int n = 40000;
    double disc = 0, ball = 0, dirZ2 = 0, dirX = 0, rotFwdZ2 = 0;
    for (int i = 0; i < n; ++i) {
        Vec2 c = r.InsideUnitCircle();
        ASSERT_LE(glm::length(c), 1.0f + 1e-6f);
        disc += glm::dot(c, c);
        Vec3 s = r.InsideUnitSphere();
        ASSERT_LE(glm::length(s), 1.0f + 1e-6f);
        ball += glm::dot(s, s);
        Vec3 d = r.OnUnitSphere();
        ASSERT_NEAR(1.0f, glm::length(d), 1e-5f);
        dirZ2 += d.z * d.z;
        dirX += d.x;
        Quat q = r.Rotation();
        ASSERT_NEAR(1.0f, glm::length(q), 1e-5f);
        rotFwdZ2 += math::Forward(q).z * math::Forward(q).z;
    }
    EXPECT_NEAR(0.5, disc / n, 0.01);
    EXPECT_NEAR(0.6, ball / n, 0.01);
    EXPECT_NEAR(1.0 / 3, dirZ2 / n, 0.01);
    EXPECT_NEAR(0.0, dirX / n, 0.01);
    EXPECT_NEAR(1.0 / 3, rotFwdZ2 / n, 0.01); // a uniform rotation sends +Z anywhere
}

} // namespace
} // namespace strat

#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace strat {
namespace {

using namespace math;

constexpr float kEps = 1e-4f;

void ExpectVecNear(Vec3 expected, Vec3 actual, float eps = kEps) {
    EXPECT_NEAR(expected.x, actual.x, eps) << "x";
    EXPECT_NEAR(expected.y, actual.y, eps) << "y";
    EXPECT_NEAR(expected.z, actual.z, eps) << "z";
}

// Same rotation (q and -q are the same turn).
void ExpectSameRotation(const Quat& expected, const Quat& actual) {
    EXPECT_NEAR(std::abs(glm::dot(expected, actual)), 1.0f, 1e-5f)
        << "expected (" << expected.w << ", " << expected.x << ", " << expected.y << ", " << expected.z
        << ") got (" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST(MathEuler, SingleAxisTurnsFollowTheWorldFrame) {
    struct Case {
        Vec3 euler, in, out;
    } cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},  // yaw right: forward becomes right
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}}, // and right becomes back
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}}, // positive pitch looks down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},  // positive roll lifts the right side
        {{0, -90, 0}, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        ExpectVecNear(c.out, Rotate(Euler(c.euler), c.in));
    }
}

TEST(MathEuler, AppliesZThenXThenY) {
    // Euler(90, 90, 90): Z first takes +X to +Y, X then takes +Y to +Z, Y last takes +Z to +X.
    Quat q = Euler(90, 90, 90);
    ExpectVecNear({1, 0, 0}, Rotate(q, {1, 0, 0}));
    ExpectVecNear({0, 0, 1}, Rotate(q, {0, 1, 0}));
    ExpectVecNear({0, -1, 0}, Rotate(q, {0, 0, 1}));

    // A general case worked by hand: forward = (cos x sin y, -sin x, cos x cos y),
    // up = (-sin z cos y + cos z sin x sin y, cos z cos x, sin z sin y + cos z sin x cos y).
    Quat g = Euler(30, 45, 60);
    ExpectVecNear({0.612372f, -0.5f, 0.612372f}, Forward(g));
    ExpectVecNear({-0.435596f, 0.433013f, 0.789149f}, Up(g));
}

TEST(MathEuler, ToEulerInvertsEulerInTheUsualRange) {
    struct Case {
        Vec3 in, expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -45, 0}, {0, 315, 0}},
        {{80, 350, 170}, {80, 350, 170}},
        {{-89, 1, 359}, {271, 1, 359}},
        {{0, 180, 0}, {0, 180, 0}},
        {{45, 720 + 15, -10}, {45, 15, 350}},
        {{0, -1e-4f, 0}, {0, 360 - 1e-4f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "euler " << c.in.x << "," << c.in.y << "," << c.in.z);
        Vec3 e = ToEuler(Euler(c.in));
        ExpectVecNear(c.expected, e, 2e-3f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
    }
    // A tiny negative angle must wrap below 360, not round up onto it.
    EXPECT_LT(ToEuler(Euler(0, -1e-6f, 0)).y, 360.0f);
}

TEST(MathEuler, ToEulerAtThePoleStillReproducesTheRotation) {
    for (Vec3 in : {Vec3{90, 30, 20}, Vec3{-90, 200, 10}, Vec3{90, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "euler " << in.x << "," << in.y << "," << in.z);
        Vec3 e = ToEuler(Euler(in));
        EXPECT_FALSE(std::isnan(e.x) || std::isnan(e.y) || std::isnan(e.z));
        ExpectSameRotation(Euler(in), Euler(e));
    }
}

TEST(MathRotation, LookRotation) {
    // Facing +X is a quarter yaw.
    ExpectSameRotation(Euler(0, 90, 0), LookRotation({1, 0, 0}));
    ExpectVecNear({0, 90, 0}, ToEuler(LookRotation({5, 0, 0})), 1e-3f);
    // Zero forward gives identity.
    ExpectSameRotation(Quat(1, 0, 0, 0), LookRotation({0, 0, 0}));

    // General direction: +Z onto it, right stays horizontal, up leans to world up.
    Vec3 dir = glm::normalize(Vec3{1, 1, 1});
    Quat q = LookRotation({2, 2, 2});
    ExpectVecNear(dir, Forward(q));
    EXPECT_NEAR(Right(q).y, 0.0f, kEps);
    EXPECT_GT(Up(q).y, 0.0f);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);

    // A custom up.
    Quat side = LookRotation({0, 0, 1}, {1, 0, 0});
    ExpectVecNear({1, 0, 0}, Up(side));

    // Forward parallel to up still faces forward and is a valid rotation.
    for (Vec3 f : {Vec3{0, 1, 0}, Vec3{0, -3, 0}}) {
        Quat p = LookRotation(f);
        ExpectVecNear(glm::normalize(f), Forward(p));
        EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);
    }
}

TEST(MathRotation, AxesOfAYaw) {
    Quat q = Euler(0, 90, 0);
    ExpectVecNear({1, 0, 0}, Forward(q));
    ExpectVecNear({0, 0, -1}, Right(q));
    ExpectVecNear({0, 1, 0}, Up(q));
    ExpectSameRotation(q, AngleAxis(90, {0, 5, 0}));
    ExpectSameRotation(Quat(1, 0, 0, 0), AngleAxis(90, {0, 0, 0}));
}

TEST(MathRotation, RotateTowards) {
    const Quat from(1, 0, 0, 0);
    const Quat to = Euler(0, 90, 0);

    // Partial step: exactly the step's worth of turn, along the way.
    Quat part = RotateTowards(from, to, 30);
    EXPECT_NEAR(QuatAngle(from, part), 30.0f, 1e-3f);
    EXPECT_NEAR(QuatAngle(part, to), 60.0f, 1e-3f);
    ExpectSameRotation(Euler(0, 30, 0), part);

    // Within the step: lands exactly on the target, bit for bit.
    for (float step : {90.0f, 90.5f, 1000.0f}) EXPECT_EQ(to, RotateTowards(from, to, step)) << step;
    // Nearly equal (|dot| > 0.999999) counts as there, whatever the step.
    Quat close = Euler(0, 0.05f, 0);
    EXPECT_EQ(close, RotateTowards(from, close, 0.0f));
    // The other sign of the same rotation is already there too.
    EXPECT_EQ(-from, RotateTowards(from, -from, 1.0f));

    // The target given with the opposite sign still takes the short way.
    Quat viaNegated = RotateTowards(from, -to, 30);
    ExpectSameRotation(Euler(0, 30, 0), viaNegated);

    // Repeated steps arrive and then stay.
    Quat q = from;
    for (int i = 0; i < 4; ++i) q = RotateTowards(q, to, 25);
    EXPECT_EQ(to, q);
}

TEST(MathRotation, QuatAngleAndSlerp) {
    EXPECT_NEAR(90.0f, QuatAngle(Quat(1, 0, 0, 0), Euler(0, 90, 0)), 1e-3f);
    EXPECT_NEAR(0.0f, QuatAngle(Euler(10, 20, 30), -Euler(10, 20, 30)), 1e-3f);
    EXPECT_NEAR(180.0f, QuatAngle(Quat(1, 0, 0, 0), Euler(0, 180, 0)), 1e-2f);

    ExpectSameRotation(Euler(0, 45, 0), Slerp(Quat(1, 0, 0, 0), Euler(0, 90, 0), 0.5f));
    // t is clamped.
    ExpectSameRotation(Euler(0, 90, 0), Slerp(Quat(1, 0, 0, 0), Euler(0, 90, 0), 3.0f));
    ExpectSameRotation(Quat(1, 0, 0, 0), Slerp(Quat(1, 0, 0, 0), Euler(0, 90, 0), -1.0f));
}

TEST(MathMove, MoveTowardsLandsExactly) {
    struct Case {
        float from, to, step, expected;
    } cases[] = {
        {0, 10, 3, 3}, {0, 10, 20, 10},
        {5, -5, 2, 3}, {0.1f, 0.3f, 0.2f, 0.3f}, // float arithmetic alone would miss 0.3f
        {4, 4, 0, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, MoveTowards(c.from, c.to, c.step)) << c.from << "->" << c.to;

    ExpectVecNear({1.2f, 1.6f, 0}, MoveTowards(Vec3{0}, Vec3{3, 4, 0}, 2));
    Vec3 target{0.3f, 0.7f, -0.1f};
    EXPECT_EQ(target, MoveTowards(Vec3{0.1f, 0.2f, 0.3f}, target, 0.7f));
    EXPECT_EQ(target, MoveTowards(target, target, 0.0f));
    // Stepping repeatedly arrives exactly.
    Vec3 p{0};
    for (int i = 0; i < 10; ++i) p = MoveTowards(p, target, 0.1f);
    EXPECT_EQ(target, p);
}

TEST(MathAngle, AngleBetweenDirections) {
    struct Case {
        Vec3 a, b;
        float expected;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, 0},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{1e-8f, 0, 0}, {0, 1e-8f, 0}, 0}, // product of lengths below 1e-15
        {{1, 0, 0}, {0, 3, 0}, 90},
        {{1, 0, 0}, {-2, 0, 0}, 180},
        {{0.2f, 0.75f, 0.3f}, {0.6f, 2.25f, 0.9f}, 0}, // rounds to a cosine just over 1: no NaN
        {{1, 0, 0}, {1, 1, 0}, 45},
    };
    for (const Case& c : cases) {
        float a = Angle(c.a, c.b);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(c.expected, a, 1e-3f) << c.a.x << "," << c.a.y << "," << c.a.z;
    }
    // Small but not degenerate vectors still measure.
    EXPECT_NEAR(90.0f, Angle({1e-6f, 0, 0}, {0, 1e-6f, 0}), 1e-3f);

    // Turning +Z towards +X about +Y is positive.
    EXPECT_NEAR(90.0f, SignedAngle({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), 1e-3f);
    EXPECT_NEAR(-90.0f, SignedAngle({1, 0, 0}, {0, 0, 1}, {0, 1, 0}), 1e-3f);
}

TEST(MathAngle, WrappedAngles) {
    struct Case {
        float a, b, expected;
    } delta[] = {{10, 350, -20}, {350, 10, 20},   {0, 180, 180},
                 {0, 540, 180},  {720, -10, -10}, {0, -180, 180}};
    for (const Case& c : delta) EXPECT_NEAR(c.expected, DeltaAngle(c.a, c.b), 1e-3f) << c.a << "->" << c.b;

    EXPECT_NEAR(355.0f, MoveTowardsAngle(350, 10, 5), 1e-3f);
    EXPECT_EQ(10.0f, MoveTowardsAngle(350, 10, 30));
    EXPECT_NEAR(0.0f, DeltaAngle(LerpAngle(350, 10, 0.5f), 0), 1e-3f);
    EXPECT_NEAR(10.0f, LerpAngle(350, 10, 2.0f) - 360.0f, 1e-3f);
}

TEST(MathScalar, ClampAndInterpolate) {
    EXPECT_EQ(0.0f, InverseLerp(2, 2, 5));
    EXPECT_FLOAT_EQ(0.25f, InverseLerp(2, 6, 3));
    EXPECT_EQ(1.0f, InverseLerp(2, 6, 9));
    EXPECT_FLOAT_EQ(0.75f, InverseLerp(6, 2, 3));
    EXPECT_EQ(10.0f, Lerp(0, 10, 1.5f));
    EXPECT_EQ(15.0f, LerpUnclamped(0, 10, 1.5f));
    EXPECT_EQ(0.0f, Clamp01(-2));
    EXPECT_FLOAT_EQ(350.0f, Repeat(-10, 360));
}

TEST(MathVector, ProjectAndClamp) {
    ExpectVecNear({1, 0, 3}, ProjectOnPlane({1, 2, 3}, {0, 5, 0}));
    ExpectVecNear({1, 2, 3}, ProjectOnPlane({1, 2, 3}, {0, 0, 0}));
    ExpectVecNear({0.6f, 0.8f, 0}, ClampMagnitude({3, 4, 0}, 1));
    ExpectVecNear({3, 4, 0}, ClampMagnitude({3, 4, 0}, 10));
}

TEST(MathSmoothDamp, CriticallyDampedApproachWithoutOvershoot) {
    // After one smoothTime a critically damped spring (omega = 2 / smoothTime) has covered
    // 1 - 3 e^-2 = 59.4% of the way.
    float x = 0, v = 0;
    for (int i = 0; i < 60; ++i) x = SmoothDamp(x, 10, v, 1.0f, 1.0f / 60);
    EXPECT_NEAR(5.94f, x, 0.05f);
    float prev = x;
    for (int i = 0; i < 600; ++i) {
        x = SmoothDamp(x, 10, v, 1.0f, 1.0f / 60);
        EXPECT_LE(x, 10.0f);
        EXPECT_GE(x, prev);
        prev = x;
    }
    EXPECT_NEAR(10.0f, x, 1e-3f);

    // A large frame step must not overshoot either.
    float y = 0, vy = 0;
    y = SmoothDamp(y, 1, vy, 0.1f, 5.0f);
    EXPECT_LE(y, 1.0f);

    // The speed limit caps the distance per step.
    float z = 0, vz = 0;
    for (int i = 0; i < 10; ++i) {
        float before = z;
        z = SmoothDamp(z, 100, vz, 0.1f, 0.1f, 5.0f);
        EXPECT_LE(z - before, 5.0f * 0.1f + 1e-4f);
    }

    // No time, no movement, no NaN.
    float w = 3, vw = 0;
    EXPECT_EQ(3.0f, SmoothDamp(w, 3, vw, 1, 0));
    EXPECT_EQ(0.0f, vw);

    // The vector form follows the same curve along its line.
    Vec3 p{0}, vel{0};
    for (int i = 0; i < 60; ++i) p = SmoothDamp(p, Vec3{6, 0, 8}, vel, 1.0f, 1.0f / 60);
    EXPECT_NEAR(5.94f, glm::length(p), 0.05f);
    ExpectVecNear(glm::normalize(Vec3{6, 0, 8}), glm::normalize(p));
}

TEST(MathColor, FromHex) {
    struct Case {
        const char* text;
        bool ok;
        Color expected;
    } cases[] = {
        {"#ff8000", true, {1, 128 / 255.0f, 0, 1}},
        {"#FF800040", true, {1, 128 / 255.0f, 0, 64 / 255.0f}},
        {"#000000", true, {0, 0, 0, 1}},
        {"ff8000", false, {}},
        {"#ff80", false, {}},
        {"#gg0000", false, {}},
        {"#ff8000ff00", false, {}},
        {"", false, {}},
        {"#ff 000", false, {}},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        Color got = Color::FromHex(c.text, &ok);
        EXPECT_EQ(c.ok, ok) << c.text;
        EXPECT_EQ(c.expected, got) << c.text;
    }
    EXPECT_EQ(Color{}, Color::FromHex("nope")); // ok may be null
}

TEST(MathColor, HexRoundTripAndLerp) {
    for (const char* text : {"#ff8000", "#12345678", "#000000", "#abcdef01"}) {
        bool ok = false;
        EXPECT_EQ(text, Color::FromHex(text, &ok).ToHex());
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ("#ffffff", (Color{2, 1, 1, 1}).ToHex()); // clamped
    Color mid = Color::Lerp({0, 0, 0, 0}, {1, 0.5f, 0, 1}, 0.5f);
    EXPECT_EQ((Color{0.5f, 0.25f, 0, 0.5f}), mid);
    EXPECT_EQ((Color{1, 0.5f, 0, 1}), Color::Lerp({0, 0, 0, 0}, {1, 0.5f, 0, 1}, 7));
}

} // namespace
} // namespace strat

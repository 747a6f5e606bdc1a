// Number formats, random choices and points, ground-plane angles and hierarchy helpers.
#include "game/core/Extensions.h"
#include "game/core/Transform_Extension.h"
#include "game/core/VectorFloat3.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <functional>
#include <set>

namespace strat {
namespace {

// One table row. The closure delays the call until the loop, where a failure can be reported with
// its label, and it fixes the argument type, so int and float arguments can share one table.
struct FormatCase {
    const char* what;
    std::function<std::string()> format;
    const char* expected;
};

TEST(ExtensionsTest, NumberFormats) {
    using E = Extensions;
    // Times add one second, then show the largest unit that fits: 58 gives 59s, 59 becomes 60 and
    // reads 01m, 3599 becomes 3600 and reads 01h, and -5 gives -04s. Money is divided by 1000 per
    // suffix and keeps at most one decimal: 1234567 gives 1.2M. The rows for very large input
    // guard against a narrower integer in between.
    const FormatCase cases[] = {
        {"int 99.9", [] { return E::ToIntString(99.9f); }, "99"},
        {"int -2.7", [] { return E::ToIntString(-2.7f); }, "-2"},
        // 64 bits: 2^40 and 1e12 (999999995904 as a float) no longer stop at 2147483647.
        {"int 2^40", [] { return E::ToIntString(1099511627776.0f); }, "1099511627776"},
        {"int 1e12", [] { return E::ToIntString(1e12f); }, "999999995904"},
        {"int -3e9", [] { return E::ToIntString(-3e9f); }, "-3000000000"},
        {"int 1e30 saturates", [] { return E::ToIntString(1e30f); }, "9223372036854775807"},
        {"x10 2^33", [] { return E::ToX10String(8589934592.0f); }, "85899345920"},
        {"x10 4e38 overflows to Inf", [] { return E::ToX10String(4e37f * 10); }, "Inf"},
        {"uint -5e9", [] { return E::ToUIntString(-5e9f); }, "5000000000"},
        {"uint int min", [] { return E::ToUIntString(INT_MIN); }, "2147483648"},
        {"time 1e10", [] { return E::ToShortTimeString(1e10f); }, "2777777h "},
        {"time int max", [] { return E::ToShortTimeString(INT_MAX); }, "596523h "},
        // Values no format can show read the same everywhere.
        {"int NaN", [] { return E::ToIntString(NAN); }, "NaN"},
        {"int Inf", [] { return E::ToIntString(INFINITY); }, "Inf"},
        {"int -Inf", [] { return E::ToIntString(-INFINITY); }, "-Inf"},
        {"x10 NaN", [] { return E::ToX10String(NAN); }, "NaN"},
        {"uint NaN", [] { return E::ToUIntString(NAN); }, "NaN"},
        {"uint -Inf", [] { return E::ToUIntString(-INFINITY); }, "Inf"},
        {"dot NaN", [] { return E::ToDotString(NAN); }, "NaN"},
        {"dot -Inf", [] { return E::ToDotString(-INFINITY); }, "-Inf"},
        {"time NaN", [] { return E::ToShortTimeString(NAN); }, "NaN"},
        {"time Inf", [] { return E::ToShortTimeString(INFINITY); }, "Inf"},
        {"money NaN", [] { return E::ToShortMoneyString(NAN); }, "NaN"},
        {"money Inf", [] { return E::ToShortMoneyString(INFINITY); }, "Inf"},
        {"money -Inf", [] { return E::ToShortMoneyString(-INFINITY); }, "-Inf"},
        {"x10 3.75", [] { return E::ToX10String(3.75f); }, "38"},
        {"x10 3.25", [] { return E::ToX10String(3.25f); }, "32"},
        {"x10 1.25", [] { return E::ToX10String(1.25f); }, "12"},
        {"x10 1.35", [] { return E::ToX10String(1.35f); }, "14"},
        {"x10 0.04", [] { return E::ToX10String(0.04f); }, "0"},
        {"uint 0", [] { return E::ToUIntString(0.0f); }, "1"},
        {"uint 0.5", [] { return E::ToUIntString(0.5f); }, "1"},
        {"uint -3.2", [] { return E::ToUIntString(-3.2f); }, "3"},
        {"uint int -7", [] { return E::ToUIntString(-7); }, "7"},
        {"dot 1.5", [] { return E::ToDotString(1.5f); }, "1.5"},
        {"dot 0.1", [] { return E::ToDotString(0.1f); }, "0.1"},
        {"dot int", [] { return E::ToDotString(-12); }, "-12"},
        {"time 0.2", [] { return E::ToShortTimeString(0.2f); }, "01s"},
        {"time 58", [] { return E::ToShortTimeString(58.0f); }, "59s"},
        {"time 59", [] { return E::ToShortTimeString(59.0f); }, "01m "},
        {"time 3598", [] { return E::ToShortTimeString(3598.5f); }, "59m "},
        {"time 3599", [] { return E::ToShortTimeString(3599.0f); }, "01h "},
        {"time 4000", [] { return E::ToShortTimeString(4000.0f); }, "01h "},
        {"time 36000 int", [] { return E::ToShortTimeString(36000); }, "10h "},
        {"time -5", [] { return E::ToShortTimeString(-5.0f); }, "-04s"},
        {"money 0", [] { return E::ToShortMoneyString(0.0f); }, "0"},
        {"money 0.5", [] { return E::ToShortMoneyString(0.5f); }, "0.5"},
        {"money 999", [] { return E::ToShortMoneyString(999.0f); }, "999"},
        {"money 1000", [] { return E::ToShortMoneyString(1000.0f); }, "1K"},
        {"money 1500", [] { return E::ToShortMoneyString(1500.0f); }, "1.5K"},
        {"money 2e6", [] { return E::ToShortMoneyString(2000000.0f); }, "2M"},
        {"money 1234567 int", [] { return E::ToShortMoneyString(1234567); }, "1.2M"},
        {"money 3e9", [] { return E::ToShortMoneyString(3e9f); }, "3B"},
        {"money -1500", [] { return E::ToShortMoneyString(-1500.0f); }, "-1.5K"},
        // Beyond the suffix table the last suffix stays instead of running off its end.
        {"money 5e12", [] { return E::ToShortMoneyString(5e12f); }, "5000B"},
    };
    // format() returns a std::string, so the comparison is by content and not by pointer.
    for (const FormatCase& c : cases) EXPECT_EQ(c.format(), c.expected) << c.what;
}

// An empty list yields the element type's zero value, 0 or nullptr, so a caller can't tell an
// empty int list from a drawn 0.
TEST(ExtensionsTest, RandomItemOfAnEmptyListIsEmptyAndDrawsNothing) {
    World world;
    // A copy of the generator, not a reference. Its next number equals the world's next number
    // only if the two calls below drew nothing from the world's generator.
    Random before = world.random();
    EXPECT_EQ(Extensions::GetRandomItem(std::vector<int>{}), 0);
    EXPECT_EQ(Extensions::GetRandomItem(std::vector<SceneObject*>{}), nullptr);
    EXPECT_EQ(world.random().NextU32(), before.NextU32());

    // Every element can come up; nothing else does.
    const std::vector<int> list{4, 5, 6};
    std::set<int> seen;
    // With even chances, 200 draws miss a given element with probability (2/3)^200, far below
    // 1e-30, so the test won't fail by bad luck.
    for (int i = 0; i < 200; ++i) seen.insert(Extensions::GetRandomItem(list));
    EXPECT_EQ(seen, (std::set<int>{4, 5, 6}));
    EXPECT_EQ(Extensions::GetLast(list), 6);
    EXPECT_EQ(Extensions::GetLast(std::vector<int>{}), 0);
}

// The flag chooses between a point on the circle (true) and one within it (false). Both keep y,
// since the circle lies on the ground plane.
TEST(ExtensionsTest, RandomPointsAroundAPointKeepTheHeight) {
    World world;
    const Vec3 origin{3, 7, -2};
    for (int i = 0; i < 100; ++i) {
        const Vec3 on = Extensions::GetRandomCoordinatesAroundPoint(origin, 4, true);
        EXPECT_EQ(on.y, 7);
        EXPECT_NEAR(std::hypot(on.x - origin.x, on.z - origin.z), 4, 1e-4);
        const Vec3 in = Extensions::GetRandomCoordinatesAroundPoint(origin, 4, false);
        EXPECT_EQ(in.y, 7);
        // The small allowance covers float rounding for points drawn close to the rim.
        EXPECT_LE(std::hypot(in.x - origin.x, in.z - origin.z), 4 + 1e-4);
        // The rectangle stands upright in the XY plane: z is kept and y varies. The sizes 1 and 2
        // are half extents, so around (3, 7) x stays within 2 to 4 and y within 5 to 9.
        const Vec3 rect = Extensions::GetRandomPointInsideRectangle(origin, 1, 2);
        EXPECT_EQ(rect.z, origin.z);
        EXPECT_LE(std::fabs(rect.x - origin.x), 1);
        EXPECT_LE(std::fabs(rect.y - origin.y), 2);
    }
}

TEST(ExtensionsTest, VectorHelpers) {
    // A positive angle turns +X towards +Y. The tolerance is needed because the cosine of 90
    // degrees doesn't come out as an exact zero in floating point.
    const Vec2 turned = Extensions::VectorDeviation({1, 0}, 90);
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.y, 1, 1e-6);
    // The value comes last, after the input range and the output range. An input range of no
    // width, 2 to 2, gives the low output 10 instead of dividing by zero.
    EXPECT_EQ(Extensions::Remap(2, 2, 10, 20, 5), 10);
    EXPECT_EQ(Extensions::Remap(0, 10, 100, 200, 5), 150);
    EXPECT_EQ(Extensions::Remap(0, 10, 100, 200, 50), 200); // clamped
    // Bearings start at straight down and grow through right (90), up (180) and left (270).
    // Straight down itself reads 360, not 0; zero is the answer for two equal points.
    struct {
        Vec2 point;
        float angle;
    } bearings[] = {{{0, 1}, 180}, {{1, 0}, 90}, {{-1, 0}, 270}, {{0, -1}, 360}, {{0, 0}, 0}};
    // Both points are shifted by (5, 5), which shows that the result depends on their difference
    // alone.
    for (auto& b : bearings)
        EXPECT_NEAR(Extensions::CalculateAngle(b.point + Vec2(5, 5), {5, 5}), b.angle, 1e-3) << b.point.x;
    // The single argument is the second point. The difference is (0, 0) - (0, -1) = (0, 1), which
    // the table above lists as 180.
    EXPECT_NEAR(Extensions::CalculateAngle(Vec2(0, -1)), 180, 1e-3); // the first point at the origin
    // Drops the height: x and z become x and y.
    EXPECT_EQ(Extensions::ToVector2({1, 2, 3}), Vec2(1, 3));
}

// Without a camera the answer is false, so nothing counts as off screen. The first camera sits at
// the origin looking along +Z and has no tag here, yet the calls without a camera argument find
// it.
TEST(ExtensionsTest, IsOutOfScreenProjectsThroughTheMainCamera) {
    World world;
    EXPECT_FALSE(Extensions::IsOutOfScreen({0, 0, 10})); // no camera at all
    SceneObject* cam = world.CreateObject("Camera");
    cam->AddComponent<Camera>();
    EXPECT_FALSE(Extensions::IsOutOfScreen({0, 0, 10}));
    // This is the line that proves a camera was used, as the false results above would also come
    // from having none.
    EXPECT_TRUE(Extensions::IsOutOfScreen({100, 0, 10}));
    EXPECT_TRUE(Extensions::IsOutOfScreen({0, -100, 10}));
    SceneObject* other = world.CreateObject("Other");
    other->SetRotation(math::Euler(0, 180, 0));
    auto* back = other->AddComponent<Camera>();
    // The point lies behind the first camera and straight ahead of the turned one, which is passed
    // in explicitly.
    EXPECT_FALSE(Extensions::IsOutOfScreen({0, 0, -10}, back));
    EXPECT_TRUE(Extensions::IsOutOfScreen({100, 0, -10}, back));
}

TEST(ExtensionsTest, AngleXZIsSignedByTheSideOfTheTarget) {
    World world;
    SceneObject* o = world.CreateObject("o");
    o->SetPosition({1, 5, 1});
    // The angle is taken on the ground from the object's facing, positive to the right. From (1,
    // 1) to (3, 3) the offset is (2, 2), which gives 45.
    struct {
        Vec3 target;
        float angle;
    } cases[] = {
        {{1, -3, 1}, 0},   // own ground position, any height
        {{1, 0, 5}, 0},    // ahead
        {{1, 0, -5}, 180}, // behind counts as positive
        {{4, 0, 1}, 90},   // right
        {{-4, 0, 1}, -90}, // left
        {{3, 0, 3}, 45},
    };
    for (auto& c : cases) EXPECT_NEAR(Transform_Extension::AngleXZ(*o, c.target), c.angle, 1e-3) << c.angle;
    // The target on the +Z side was straight ahead before; after the turn to +X it lies to the
    // left, hence -90.
    o->SetRotation(math::Euler(0, 90, 0)); // facing +X
    EXPECT_NEAR(Transform_Extension::AngleXZ(*o, {1, 0, 5}), -90, 1e-3);
    // The ground offset is (3, 4), so the distance is 5; the height difference of 95 plays no
    // part.
    EXPECT_NEAR(Transform_Extension::DistanceXZ(*o, {4, 100, 5}), 5, 1e-5);
}

// The target lies at offset (-3, -3), a heading of -135 degrees, which eulerAngles() reports as
// 225. The old yaw of 10 is replaced, while the pitch of 20 survives even though the target is
// higher up.
TEST(ExtensionsTest, LookXZTurnsOnlyAboutUp) {
    World world;
    SceneObject* o = world.CreateObject("o");
    SceneObject* target = world.CreateObject("t");
    target->SetPosition({-3, 2, -3});
    o->SetRotation(math::Euler(20, 10, 0)); // pitched down
    Transform_Extension::LookXZ(*o, *target);
    EXPECT_NEAR(Transform_Extension::AngleXZ(*o, target->position()), 0, 1e-2);
    const Vec3 e = o->eulerAngles();
    EXPECT_NEAR(e.x, 20, 1e-3);
    EXPECT_NEAR(e.y, 225, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
}

TEST(ExtensionsTest, HierarchyHelpers) {
    World world;
    world.SetLayerName(9, "Enemy");
    SceneObject* root = world.CreateObject("root");
    SceneObject* a = world.CreateObject("a", root);
    SceneObject* b = world.CreateObject("b", root);
    SceneObject* deep = world.CreateObject("deep", a);

    // With false the layer goes to the direct children alone: the root keeps 0 and so does the
    // grandchild.
    Extensions::SetLayer(*root, "Enemy", false);
    EXPECT_EQ(root->layer(), 0);
    EXPECT_EQ(a->layer(), 9);
    EXPECT_EQ(b->layer(), 9);
    EXPECT_EQ(deep->layer(), 0);
    Extensions::SetLayer(*root, 4, true);
    EXPECT_EQ(deep->layer(), 4);
    // An unknown layer name changes nothing, so the 4 set just before remains.
    Extensions::SetLayer(*root, "NoSuchLayer", true);
    EXPECT_EQ(deep->layer(), 4);

    // Refs turn false when their objects are destroyed. The raw pointers a and b must not be used
    // after the step below.
    const Ref<SceneObject> ra(a), rb(b);
    Extensions::ClearChildren(*root);
    // The root's child list is empty straight after the call, while the objects are checked for
    // destruction only after a world step.
    EXPECT_TRUE(root->children().empty());
    world.Step(1.0f / 60);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rb);
}

TEST(ExtensionsTest, VectorFloat3SavesAsThreeNamedFloats) {
    VectorFloat3 v;
    EXPECT_TRUE(v.IsZero());
    v.Copy(Vec3{1, -2, 0.5f});
    EXPECT_FALSE(v.IsZero());
    // 1, -2 and 0.5 are exact in binary, so the text can be compared whole without stray decimals.
    EXPECT_EQ(ToJson(v).dump(), R"({"x":1.0,"y":-2.0,"z":0.5})");
    VectorFloat3 back;
    EXPECT_TRUE(FromJson(ToJson(v), back).empty());
    EXPECT_EQ(back.ToVector3(), Vec3(1, -2, 0.5f));
}

} // namespace
} // namespace strat

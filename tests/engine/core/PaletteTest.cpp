// Named colours from palette.json in content colour fields.
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Writes a palette, a template and two scenes into a temporary content directory, starts a World
// on it and checks how colour fields resolve palette names. Tinted provides the field under test,
// and its registration lets the "Tinted" type in the JSON create it. A scene with good names is
// built first, then one with a misspelt name must fail with a precise message, and finally the
// content check must repeat the faults.
class Tinted final : public Component {
public:
    Color Tint;
    void Reflect(Reflector& r) override { r("Tint", Tint); }
};
STRAT_REGISTER_COMPONENT(Tinted)

TEST(PaletteTest, ColourFieldsTakePaletteNamesAndFaultsNameFileObjectAndField) {
    testing::TempDir dir;
    dir.Write("palette.json", R"({ "colors": { "team0": "#2f7bff", "scrim": "#00000080", "bad": "blue" } })");
    dir.Write("templates/Soldier.json",
              R"({ "name": "Soldier", "components": [ { "type": "Tinted", "Tint": "team0" } ] })");
    dir.Write("scenes/Level.json", R"({ "objects": [ { "name": "A", "template": "Soldier" },
        { "name": "B", "components": [ { "type": "Tinted", "Tint": "scrim" } ] } ] })");
    dir.Write(
        "scenes/Typo.json",
        R"({ "objects": [ { "name": "C", "components": [ { "type": "Tinted", "Tint": "teem0" } ] } ] })");

    // Capturing has to begin before the World is constructed, because the palette fault is logged
    // during construction.
    LogCapture log;
    World world(WorldConfig{1, dir.path(), {}});
    // The faulty entry is reported at start; the others are kept.
    EXPECT_TRUE(log.Contains("palette.json: palette: colors.bad"));
    ASSERT_TRUE(world.content().palette().Find("team0"));
    EXPECT_EQ(world.content().palette().Find("bad"), nullptr);

    std::vector<SceneObject*> roots;
    std::vector<LoadError> errors;
    ASSERT_TRUE(world.content().BuildScene("Level", 1, roots, errors)) << errors.front().Format();
    ASSERT_EQ(roots.size(), 2u);
    // Object A gets its tint through the Soldier template and B from its own component entry, so
    // names must resolve on both routes.
    EXPECT_EQ(roots[0]->GetComponent<Tinted>()->Tint, Color::FromHex("#2f7bff"));
    EXPECT_EQ(roots[1]->GetComponent<Tinted>()->Tint, Color::FromHex("#00000080"));
    for (SceneObject* r : roots) world.DiscardTree(*r);

    roots.clear();
    EXPECT_FALSE(world.content().BuildScene("Typo", 2, roots, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().Format().find("Typo.json: /C: Tinted.Tint: no palette colour named \"teem0\""),
              std::string::npos)
        << errors.back().Format();

    // The content check reports both faults.
    std::string all;
    // The faults are joined into one text so that the checks do not depend on their order.
    for (const LoadError& e : world.content().CheckAll()) all += e.Format() + "\n";
    EXPECT_NE(all.find("colors.bad"), std::string::npos) << all;
    EXPECT_NE(all.find("teem0"), std::string::npos) << all;
}

} // namespace
} // namespace strat

// The layer table of layers.json: names, pairs that never touch, and faults that name the entry.
#include "engine/core/Layers.h"
#include "engine/core/Content.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace strat {
namespace {

// Checks a layer table in two ways: read straight from short JSON texts by ReadLayerTable, and as
// a World loads it from the content directory of the source tree. The first test feeds in faulty
// texts, compares the formatted messages, and looks at the table to see that the good entries took
// effect beside the bad one. The second turns layer names into numbers through the World and asks
// PhysicsWorld whether each pair collides.
TEST(LayerTable, BadEntriesAreNamedAndTheRestStillApplies) {
    // The large numbers catch narrowing: 4294967304 is 2^32 + 8, which would pass as layer 8 if
    // cut to 32 bits before the range check.
    struct Case {
        const char* json;
        const char* fault; // the formatted error, after the file name
    };
    // Every file also holds the good entries "Good": 9 and ["Good", "Good"].
    const Case cases[] = {
        {R"({ "layers": { "Good": 9, "Player": 40 }, "ignore": [["Good", "Good"]] })",
         "layers.Player: expected a layer number 1..31, got 40"},
        {R"({ "layers": { "Good": 9, "Player": 3000000000 }, "ignore": [["Good", "Good"]] })",
         "layers.Player: expected a layer number 1..31, got 3000000000"},
        {R"({ "layers": { "Good": 9, "Player": 4294967304 }, "ignore": [["Good", "Good"]] })",
         "layers.Player: expected a layer number 1..31, got 4294967304"},
        {R"({ "layers": { "Good": 9, "Player": -1 }, "ignore": [["Good", "Good"]] })",
         "layers.Player: expected a layer number 1..31, got -1"},
        {R"({ "layers": { "Good": 9, "Player": 8.5 }, "ignore": [["Good", "Good"]] })",
         "layers.Player: expected a layer number 1..31, got 8.5"},
        {R"({ "layers": { "Good": 9, "Player": "8" }, "ignore": [["Good", "Good"]] })",
         "layers.Player: expected a layer number 1..31, got \"8\""},
        {R"({ "layers": { "Good": 9, "Ground": 0 }, "ignore": [["Good", "Good"]] })",
         "layers.Ground: layer 0 is \"Default\" and only it"},
        {R"({ "layers": { "Good": 9, "Other": 9 }, "ignore": [["Good", "Good"]] })",
         "layers.Other: layer 9 is named \"Good\" already"},
        {R"({ "layers": { "Good": 9 }, "ignore": [["Good", "Good"], ["Good", "Nobody"]] })",
         "ignore[1]: unknown layer \"Nobody\""},
        {R"({ "layers": { "Good": 9 }, "ignore": [["Good", "Good"], [8, 32]] })",
         "ignore[1]: expected a layer name or a number 0..31, got 32"},
        {R"({ "layers": { "Good": 9 }, "ignore": [["Good", "Good"], ["Good"]] })",
         "ignore[1]: expected a pair of layers, got [\"Good\"]"},
        {R"({ "layers": { "Good": 9 }, "ignore": [["Good", "Good"]], "pairs": [] })",
         "pairs: unknown key (expected layers, ignore)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Fresh for each case, so good entries left by an earlier text cannot satisfy the checks
        // below.
        LayerTable table;
        std::vector<LoadError> errors;
        ReadLayerTable(Json::parse(c.json), "content/layers.json", table, errors);
        // Fatal, because errors[0] is read next and would be out of bounds in an empty list.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].Format(), std::string("content/layers.json: ") + c.fault);
        EXPECT_EQ(table.names[9], "Good");
        // touches[9] is a bit mask over layers: the pair of "Good" with itself clears bit 9.
        EXPECT_FALSE((table.touches[9] >> 9) & 1u);
        // No text pairs layer 9 with layer 8, so bit 8 must still be set: layers touch unless a
        // pair says otherwise.
        EXPECT_TRUE((table.touches[9] >> 8) & 1u);
    }
    // Whole sections of the wrong kind.
    LayerTable table;
    std::vector<LoadError> errors;
    // Each bad section gives its own error, layers first, so a fault in one does not end the
    // reading.
    ReadLayerTable(Json::parse(R"({ "layers": [8], "ignore": {} })"), "layers.json", table, errors);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].Format(), "layers.json: layers: expected { \"name\": number }, got [8]");
    EXPECT_EQ(errors[1].Format(), "layers.json: ignore: expected a list of layer pairs, got {}");
}

// The game's own table: clean, and volumes meet only what they must.
TEST(LayerTable, TheGamesLayersKeepVolumesToWhatTheyMeet) {
    WorldConfig config;
    // The macro must expand to a string literal, since the path is formed by joining adjacent
    // literals.
    config.contentDir = STRAT_SOURCE_DIR "/content";
    World world(config);
    EXPECT_TRUE(world.content().layerErrors().empty());
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    // Rows use names, so layers.json can renumber its layers without a change here.
    const struct {
        const char *a, *b;
        bool meet;
    } pairs[] = {
        {"PlayerSight", "Enemy", true},
        {"PlayerSight", "Player", false},
        {"PlayerSight", "PlayerUnits", false},
        {"PlayerSight", "Ground", false},
        {"EnemySight", "Player", true},
        {"EnemySight", "PlayerUnits", true},
        {"EnemySight", "Enemy", false},
        {"PlayerBullets", "Enemy", true},
        {"PlayerBullets", "PlayerUnits", false},
        {"PlayerBullets", "PlayerSight", false},
        {"EnemyBullets", "Player", true},
        {"EnemyBullets", "Enemy", false},
        {"Coins", "Player", true},
        {"Coins", "Enemy", false},
        {"Pickup", "Player", true},
        {"Pickup", "PlayerUnits", false},
        {"Zones", "PlayerUnits", true},
        {"Zones", "Ground", false},
        {"Default", "PlayerSight", true},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        const int a = world.LayerNamed(p.a), b = world.LayerNamed(p.b);
        // A negative number is no layer, so the test stops before passing it to LayersCollide.
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        EXPECT_EQ(physics.LayersCollide(a, b), p.meet);
    }
}

} // namespace
} // namespace strat

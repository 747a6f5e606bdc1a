// Built-in meshes and the mesh field of content files.
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

#include "helpers/TempDir.h"

#include <gtest/gtest.h>

namespace strat {
namespace {

// Checks mesh geometry directly, then drives whole scenes through a World. The two later tests
// write JSON scenes into a temporary folder, hand that folder to the World through its config,
// load scenes by name and inspect the resulting components or light. A bad mesh makes the load
// fail, while bad render settings are only logged and the scene still loads. Log text is caught by
// a LogCapture that must exist before the load it watches.
TEST(MeshTest, PrimitivesWindOutwardAndHaveTheirDocumentedSize) {
    struct Case {
        const char* name;
        Vec3 size;
    };
    // Sizes are full extents, maximum minus minimum, so a flat shape has a zero on one axis: the
    // plane lies in XZ and the quad stands in XY.
    const Case cases[] = {{"plane", {1, 0, 1}},  {"quad", {1, 1, 0}},     {"cube", {1, 1, 1}},
                          {"sphere", {1, 1, 1}}, {"cylinder", {1, 2, 1}}, {"capsule", {1, 2, 1}}};
    for (const Case& c : cases) {
        auto m = Mesh::Primitive(c.name);
        ASSERT_TRUE(m) << c.name;
        EXPECT_TRUE(m->Valid()) << c.name;
        // Compares the handles, not the geometry: asking twice must give the same mesh object. The
        // content test below relies on this when it compares Mesh with Primitive("sphere").
        EXPECT_EQ(m, Mesh::Primitive(c.name)) << "primitives are shared";
        const Vec3 size = m->boundsMax() - m->boundsMin();
        EXPECT_NEAR(glm::length(size - c.size), 0, 1e-4f) << c.name;
        // Culling keeps faces whose cross(b - a, c - a) agrees with the surface normal.
        const auto& v = m->vertices();
        const auto& n = m->normals();
        const auto& t = m->triangles();
        int inward = 0, faces = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            const Vec3 f = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // A triangle with almost no area has no usable direction, so the sign of its dot
            // product would be rounding noise.
            if (glm::length(f) < 1e-9f) continue; // pole slivers
            ++faces;
            // The sum of the three corner normals stands in for the surface normal. A negative dot
            // product means the face winds inward, and the comparison then adds 1.
            inward += glm::dot(f, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) < 0;
        }
        // Without this, a mesh with no usable triangles would pass the inward check unnoticed.
        EXPECT_GT(faces, 0) << c.name;
        EXPECT_EQ(inward, 0) << c.name;
    }
    EXPECT_FALSE(Mesh::Primitive("cone"));
}

TEST(MeshTest, ContentNamesAPrimitiveOrStoresAGeneratedMeshAndReportsFaults) {
    testing::TempDir dir;
    dir.Write("scenes/Good.json", R"({ "objects": [
        { "name": "Ball", "components": [ { "type": "MeshRenderer", "Mesh": "sphere", "Color": "#ff0000" } ] },
        { "name": "Zone", "components": [ { "type": "MeshRenderer",
            "Mesh": { "Vertices": [[0,0,0],[0,0,1],[1,0,1]], "Triangles": [0,1,2], "UV": [[0,0],[0,1],[1,1]] },
            "Floats": [ { "Name": "_DissolveAmount", "Value": 0.25 } ] } ] } ] })");
    dir.Write("scenes/BadName.json", R"({ "objects": [
        { "name": "Ball", "components": [ { "type": "MeshRenderer", "Mesh": "sphera" } ] } ] })");
    // Three vertices allow indices 0 to 2, so index 3 is the first one out of range.
    dir.Write("scenes/BadIndex.json", R"({ "objects": [
        { "name": "Zone", "components": [ { "type": "MeshRenderer",
            "Mesh": { "Vertices": [[0,0,0],[0,0,1],[1,0,1]], "Triangles": [0,1,3] } } ] } ] })");
    WorldConfig cfg;
    cfg.contentDir = dir.path();
    World world(cfg);
    ASSERT_TRUE(world.LoadSceneNow("Good"));
    auto* ball = world.FindObject("Ball")->GetComponent<MeshRenderer>();
    EXPECT_EQ(ball->Mesh, Mesh::Primitive("sphere"));
    EXPECT_FLOAT_EQ(ball->material.Color.g, 0);
    auto* zone = world.FindObject("Zone")->GetComponent<MeshRenderer>();
    ASSERT_TRUE(zone->Mesh);
    EXPECT_EQ(zone->Mesh->triangles().size(), 3u);
    // The scene file gives no normals, so these three, one per vertex, were derived rather than
    // read.
    EXPECT_EQ(zone->Mesh->normals().size(), 3u);
    EXPECT_FLOAT_EQ(zone->GetFloat("_DissolveAmount"), 0.25f);

    // A copy shares the generated mesh and keeps it through a write and read back.
    SceneObject* copy = world.Instantiate(zone->object());
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->Mesh, zone->Mesh);

    for (const char* scene : {"BadName", "BadIndex"}) {
        LogCapture logs;
        EXPECT_FALSE(world.LoadSceneNow(scene));
        bool named = false;
        // One matching line among those logged is enough. The message has to name both component
        // and field so that the fault can be found in the scene file.
        for (const auto& l : logs.lines) named |= l.text.find("MeshRenderer.Mesh") != std::string::npos;
        EXPECT_TRUE(named) << scene;
    }
}

TEST(RenderSettingsTest, SceneSettingsSetTheLightAndBadValuesAreNamed) {
    testing::TempDir dir;
    dir.Write("scenes/Lit.json",
              R"({ "settings": { "render": { "LightIntensity": 0.5, "SkyAmbient": "#ff0000" } },
        "objects": [] })");
    // Two different faults: text where a number belongs, and a key that is reported as well.
    dir.Write("scenes/Broken.json", R"({ "settings": { "render": { "LightIntensity": "bright", "Fog": 1 } },
        "objects": [] })");
    dir.Write("scenes/Plain.json", R"({ "objects": [] })");
    WorldConfig cfg;
    cfg.contentDir = dir.path();
    World world(cfg);
    RenderSystem& rs = world.System<RenderSystem>();
    ASSERT_TRUE(world.LoadSceneNow("Lit"));
    EXPECT_FLOAT_EQ(rs.lighting().intensity, 0.5f);
    EXPECT_FLOAT_EQ(rs.lighting().skyAmbient.g, 0);
    {
        LogCapture logs;
        // Faults in the settings do not fail the load, unlike the mesh faults above.
        ASSERT_TRUE(world.LoadSceneNow("Broken"));
        EXPECT_TRUE(logs.Contains("settings.render.LightIntensity"));
        EXPECT_TRUE(logs.Contains("settings.render.Fog"));
    }
    ASSERT_TRUE(world.LoadSceneNow("Plain")); // each scene starts from the default light
    // Compared with a fresh Lighting instead of a number, so the check still holds if the default
    // changes.
    EXPECT_FLOAT_EQ(rs.lighting().intensity, Lighting{}.intensity);
}

} // namespace
} // namespace strat

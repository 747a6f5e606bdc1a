// Baking the tiled mesh: scene geometry -> per-tile voxel layers (Recast) -> tile cache -> mesh.
#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavGeometry.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavObstacle.h"

#include <DetourCommon.h>
#include <Recast.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace strat {

// Turns the world's live NavGeometry into a Detour navigation mesh. Bake gathers world-space
// triangles and blocking footprints into one BakeInput, cuts the ground plane into a grid of
// tiles, and gets each tile's packed layers either from a process-wide cache or from BuildTile on
// worker threads. The packed layers then go into the tile cache, which builds the mesh tiles from
// them. Only after that are the query set up, the live obstacles carved and the agents placed,
// since each of these steps needs the one before. The input must stay unchanged while workers run,
// as they read it without a lock.
STRAT_REGISTER_COMPONENT(NavGeometry)
namespace {

// A blocking box's footprint, kept off the mesh between hmin and hmax.
struct Block {
    // Up to 8 corners (x, y, z each), enough for the hull of a box. The whole array takes part in
    // the byte comparison of tile keys, so unused entries must hold fixed values; AddGeometry
    // zeroes the struct for that.
    float verts[8 * 3];
    int nverts;
    float hmin, hmax;
    float minx, minz, maxx, maxz;
};

// Entry i of areas belongs to verts[9 * i] and bounds[4 * i]; AddTriangle grows the three
// together, and areas.size() serves as the triangle count.
struct BakeInput {
    std::vector<float> verts; // 9 floats per triangle
    std::vector<unsigned char> areas;
    std::vector<float> bounds; // minx, minz, maxx, maxz per triangle
    std::vector<Block> blocks;
    // Inverted at the start, so the first Grow sets both corners.
    Vec3 bmin{FLT_MAX}, bmax{-FLT_MAX};
    float groundY = 0;
    // Below any real footprint, so the first walkable piece sets groundY even when its area is 0.
    float groundArea = -1;
    bool walkable = false;
};

// A packed layer allocated with dtAlloc. Whoever holds it must dtFree it until the tile cache
// takes it over in Bake.
struct LayerData {
    unsigned char* data = nullptr;
    int size = 0;
};

void Grow(BakeInput& in, const Vec3& p) {
    in.bmin = glm::min(in.bmin, p);
    in.bmax = glm::max(in.bmax, p);
}

// Appends one triangle, wound so that its normal agrees with outward; callers may pass corners in
// either order. Walkability follows from the slope: with a 45 degree limit cosSlope is about
// 0.707, so a 30 degree face (0.866) is walkable and a 60 degree one (0.5) is not. Undersides have
// a negative n.y and come out unwalkable, but are still kept, because they limit headroom.
void AddTriangle(BakeInput& in, Vec3 a, Vec3 b, Vec3 c, const Vec3& outward, bool walkable, float cosSlope) {
    Vec3 n = glm::cross(b - a, c - a);
    // Recast takes a face as walkable only when cross(b - a, c - a) points up.
    if (glm::dot(n, outward) < 0) {
        // Swapping two corners reverses the cross product, so n is negated to match without
        // computing it again.
        std::swap(b, c);
        n = -n;
    }
    const float len = glm::length(n);
    // Triangles with practically no area are dropped, which also keeps the division by len below
    // defined.
    if (len < 1e-12f) return;
    in.verts.insert(in.verts.end(), {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z});
    in.areas.push_back(walkable && n.y / len > cosSlope ? RC_WALKABLE_AREA : RC_NULL_AREA);
    in.bounds.insert(in.bounds.end(), {std::min({a.x, b.x, c.x}), std::min({a.z, b.z, c.z}),
                                       std::max({a.x, b.x, c.x}), std::max({a.z, b.z, c.z})});
}

// Adds one piece's triangles, and for a piece that is not Walkable also a Block. Corners are
// transformed one by one, so rotated and scaled objects work; lo and hi are the world box around
// them.
void AddGeometry(BakeInput& in, const NavGeometry& g, const NavSettings& s) {
    const SceneObject& o = g.object();
    const bool walkable = g.Kind == NavGeometryKind::Walkable;
    const float cosSlope = std::cos(s.agentMaxSlope * math::kDeg2Rad);
    Vec3 lo{FLT_MAX}, hi{-FLT_MAX};
    Vec3 c[8];
    int n = 0;
    if (g.Shape == NavGeometryShape::Plane) {
        const Vec3 h = g.Size * 0.5f;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (n = 0; n < 4; ++n)
            c[n] = o.TransformPoint(g.Center + Vec3{corners[n][0] * h.x, 0, corners[n][1] * h.z});
        // A plane has one face, so its own up axis decides which side counts as outward; turned
        // upside down, it is not walkable.
        const Vec3 up = o.TransformDirection({0, 1, 0});
        AddTriangle(in, c[0], c[1], c[2], up, walkable, cosSlope);
        AddTriangle(in, c[0], c[2], c[3], up, walkable, cosSlope);
    } else {
        for (n = 0; n < 8; ++n) {
            // The bits of n pick the corner: bit 0 is x, bit 1 is y, bit 2 is z. Corner 6 (binary
            // 110) is thus at -x, +y, +z. The faces table below relies on this numbering.
            const Vec3 sign{(n & 1) ? 0.5f : -0.5f, (n & 2) ? 0.5f : -0.5f, (n & 4) ? 0.5f : -0.5f};
            c[n] = o.TransformPoint(g.Center + sign * g.Size);
        }
        const Vec3 centre = o.TransformPoint(g.Center);
        // Each row goes round the edge of one face, so splitting it along the first and third
        // corner gives two triangles that cover it. The winding differs between rows; AddTriangle
        // evens it out with the outward vector.
        static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& f : faces) {
            const Vec3 out = (c[f[0]] + c[f[1]] + c[f[2]] + c[f[3]]) * 0.25f - centre;
            AddTriangle(in, c[f[0]], c[f[1]], c[f[2]], out, walkable, cosSlope);
            AddTriangle(in, c[f[0]], c[f[2]], c[f[3]], out, walkable, cosSlope);
        }
    }
    for (int i = 0; i < n; ++i) {
        lo = glm::min(lo, c[i]);
        hi = glm::max(hi, c[i]);
    }
    if (!walkable) {
        // Zeroed because tile keys hash and compare blocks as raw bytes.
        Block b{};
        b.nverts = nav::ConvexHullXZ(c, n, b.verts);
        // Low pieces would pass as steps; marking the footprint keeps their top off the mesh too.
        b.hmin = lo.y - s.agentClimb - s.cellHeight;
        // With climb 0.4 and cell height 0.2, a box from y 0 to 0.3 blocks from -0.6 to 0.9,
        // covering both the ground under it and its top.
        b.hmax = hi.y + s.agentClimb + s.cellHeight;
        b.minx = lo.x, b.minz = lo.z, b.maxx = hi.x, b.maxz = hi.z;
        // Seen from above, a piece may shrink to a line, which encloses nothing to mark. Its
        // triangles stay in the input.
        if (b.nverts >= 3) in.blocks.push_back(b);
    }
    Grow(in, lo);
    Grow(in, hi);
    if (walkable) {
        in.walkable = true;
        const float area = (hi.x - lo.x) * (hi.z - lo.z);
        // The walkable piece with the largest footprint counts as the main ground, and Bake lines
        // up the height grid with its top. On a tie the first one found stays.
        if (area > in.groundArea) {
            in.groundArea = area;
            in.groundY = hi.y;
        }
    }
}

// Grid settings shared by the tiles of one bake. The struct is hashed and compared as raw bytes,
// so a member that brings padding would break cache hits. As origin is part of it, a shift of the
// scene's low corner makes every tile miss the cache.
struct TileConfig {
    rcConfig base{};
    Vec3 origin{0};
    float tileWorld = 0;
    float top = 0;
};

// Voxelizes one tile and packs its layers for the tile cache. Runs on worker threads: it touches
// only its own Recast objects and the shared, read-only input.
rcConfig TileRecastConfig(const TileConfig& tc, int tx, int ty) {
    // Extends the tile by its border on each side in x and z; ty counts along z. With 48 cells of
    // 0.25, tileWorld is 12, and a border of 5 cells adds 1.25, so tile 1 spans 10.75 to 25.25
    // from the origin. Neighbours overlap there, which lets erosion at a tile's edge see the walls
    // beyond it.
    rcConfig cfg = tc.base;
    const float pad = float(cfg.borderSize) * cfg.cs;
    cfg.bmin[0] = tc.origin.x + float(tx) * tc.tileWorld - pad;
    cfg.bmin[1] = tc.origin.y;
    cfg.bmin[2] = tc.origin.z + float(ty) * tc.tileWorld - pad;
    cfg.bmax[0] = tc.origin.x + float(tx + 1) * tc.tileWorld + pad;
    cfg.bmax[1] = tc.top;
    cfg.bmax[2] = tc.origin.z + float(ty + 1) * tc.tileWorld + pad;
    return cfg;
}
// What a tile reads of the input: these two tests pick the triangles and blocks it uses.
bool TriangleMisses(const BakeInput& in, size_t i, const rcConfig& cfg) {
    const float* b = &in.bounds[i * 4];
    // Only x and z are tested. Touching the edge counts as a hit, so a piece on a border is seen
    // by both tiles.
    return b[0] > cfg.bmax[0] || b[2] < cfg.bmin[0] || b[1] > cfg.bmax[2] || b[3] < cfg.bmin[2];
}
bool BlockMisses(const Block& b, const rcConfig& cfg) {
    return b.minx > cfg.bmax[0] || b.maxx < cfg.bmin[0] || b.minz > cfg.bmax[2] || b.maxz < cfg.bmin[2];
}

// Appends the tile's layers to out, which must come in empty. On false, out may already hold some
// layers, and the caller has to free them. A tile with nothing walkable can succeed with no
// layers.
bool BuildTile(const BakeInput& in, const TileConfig& tc, dtTileCacheCompressor& comp, int tx, int ty,
               std::vector<LayerData>& out) {
    rcContext ctx(false);
    rcConfig cfg = TileRecastConfig(tc, tx, ty);

    rcHeightfield* hf = rcAllocHeightfield();
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) {
        rcFreeHeightField(hf);
        return false;
    }
    const size_t ntris = in.areas.size();
    for (size_t i = 0; i < ntris; ++i) {
        if (TriangleMisses(in, i, cfg)) continue;
        const float* v = &in.verts[i * 9];
        rcRasterizeTriangle(&ctx, v, v + 3, v + 6, in.areas[i], *hf, cfg.walkableClimb);
    }
    // The order matters: this filter makes low steps walkable again, so the ledge and headroom
    // filters must run after it to have the last word.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    const bool compact =
        chf && rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf);
    // The compact field holds its own data, so the voxel field can go whether or not the build
    // worked.
    rcFreeHeightField(hf);
    if (!compact) {
        rcFreeCompactHeightfield(chf);
        return false;
    }
    for (const Block& b : in.blocks) {
        if (BlockMisses(b, cfg)) continue;
        rcMarkConvexPolyArea(&ctx, b.verts, b.nverts, b.hmin, b.hmax, RC_NULL_AREA, *chf);
    }
    // After the blocks are marked, so the agent radius stays clear around them as around walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
        rcFreeCompactHeightfield(chf);
        return false;
    }
    rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
    const bool layered =
        lset && rcBuildHeightfieldLayers(&ctx, *chf, cfg.borderSize, cfg.walkableHeight, *lset);
    rcFreeCompactHeightfield(chf);
    if (!layered) {
        rcFreeHeightfieldLayerSet(lset);
        return false;
    }
    bool ok = true;
    // Layers past kMaxLayersPerTile are left out of the mesh.
    for (int i = 0; i < std::min(lset->nlayers, nav::kMaxLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // Fits in a byte because Bake keeps a tile with its border within 255 cells.
        header.width = (unsigned char)layer.width;
        header.height = (unsigned char)layer.height;
        header.minx = (unsigned char)layer.minx;
        header.maxx = (unsigned char)layer.maxx;
        header.miny = (unsigned char)layer.miny;
        header.maxy = (unsigned char)layer.maxy;
        header.hmin = (unsigned short)layer.hmin;
        header.hmax = (unsigned short)layer.hmax;
        LayerData d;
        if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &header, layer.heights, layer.areas, layer.cons,
                                                 &d.data, &d.size))) {
            // Layers pushed so far stay in out; Bake sees the failure and frees them with the
            // other tiles.
            ok = false;
            break;
        }
        out.push_back(d);
    }
    rcFreeHeightfieldLayerSet(lset);
    return ok;
}

// Recently baked tiles by what they read. Reloading a scene (a restart from a checkpoint) bakes
// the same geometry on the same grid again, and a tile's layers are a function of exactly its
// grid cell and the triangles and blocks it picks, in their order; so a tile whose input was
// baked lately copies those layers instead of voxelizing again. The input is compared in full
// (the hash only finds candidates): another scene's tile can never be handed over. Keyed per
// tile, not per scene: objects land in reused slots, so the scene-wide order varies from load to
// load while most tiles still read the same few pieces in the same order.
struct TileKey {
    TileConfig tc;
    int tx = 0, ty = 0;
    std::vector<float> verts; // 9 per triangle the tile rasterizes, in order
    std::vector<unsigned char> areas;
    std::vector<Block> blocks; // the blocks it marks, in order
    uint64_t hash = 0;
};

// Carries h on from call to call, so the pieces of a key can be fed one after another. The order
// of the calls affects the result.
void HashBytes(uint64_t& h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
}

// Must pick triangles and blocks with the same tests and in the same order as BuildTile. Anything
// BuildTile reads that is not in the key would let a stale tile pass as a match.
TileKey MakeTileKey(const BakeInput& in, const TileConfig& tc, int tx, int ty) {
    TileKey k;
    k.tc = tc;
    k.tx = tx;
    k.ty = ty;
    const rcConfig cfg = TileRecastConfig(tc, tx, ty);
    for (size_t i = 0; i < in.areas.size(); ++i) {
        if (TriangleMisses(in, i, cfg)) continue;
        k.verts.insert(k.verts.end(), &in.verts[i * 9], &in.verts[i * 9] + 9);
        k.areas.push_back(in.areas[i]);
    }
    for (const Block& b : in.blocks)
        if (!BlockMisses(b, cfg)) k.blocks.push_back(b);
    uint64_t h = 14695981039346656037ull;
    HashBytes(h, &k.tc, sizeof k.tc);
    HashBytes(h, &k.tx, sizeof k.tx);
    HashBytes(h, &k.ty, sizeof k.ty);
    HashBytes(h, k.verts.data(), k.verts.size() * sizeof(float));
    HashBytes(h, k.areas.data(), k.areas.size());
    HashBytes(h, k.blocks.data(), k.blocks.size() * sizeof(Block));
    k.hash = h;
    return k;
}

// Byte for byte (0 and -0 differ), as the voxelizer could tell them apart.
template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
bool SameKey(const TileKey& a, const TileKey& b) {
    // The hash goes first, so the scan over the entries seldom reaches the full comparison.
    return a.hash == b.hash && a.tx == b.tx && a.ty == b.ty && std::memcmp(&a.tc, &b.tc, sizeof a.tc) == 0 &&
           SameBytes(a.verts, b.verts) && SameBytes(a.areas, b.areas) && SameBytes(a.blocks, b.blocks);
}

struct TileCacheEntry {
    TileKey key;
    std::vector<std::vector<unsigned char>> layers;
    uint64_t used = 0; // last use, for eviction
};

// One cache for the whole process, shared by successive bakes, hence the mutex. clock is a counter
// raised on each use, not a time.
struct BakeCache {
    static constexpr size_t kTiles = 512; // a few levels' worth; a tile's layers are small
    std::mutex mutex;
    std::vector<TileCacheEntry> entries;
    uint64_t clock = 0;
};

BakeCache& TheBakeCache() {
    static BakeCache cache;
    return cache;
}

// Fills out from the cache; false (out left empty) when this input was not baked lately.
bool CachedTile(const TileKey& key, std::vector<LayerData>& out) {
    BakeCache& cache = TheBakeCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (TileCacheEntry& e : cache.entries) {
        if (!SameKey(e.key, key)) continue;
        // Layers are copied into dtAlloc memory because the tile cache will own and free the copy.
        // An entry without layers is still a hit, so empty tiles are not voxelized again.
        for (const std::vector<unsigned char>& blob : e.layers) {
            LayerData d;
            d.size = int(blob.size());
            d.data = static_cast<unsigned char*>(dtAlloc(blob.size(), DT_ALLOC_PERM));
            if (!d.data) {
                // Running out of memory is treated as a miss. out must be emptied first, because
                // BuildTile will append to it.
                for (LayerData& made : out) dtFree(made.data);
                out.clear();
                return false;
            }
            std::memcpy(d.data, blob.data(), blob.size());
            out.push_back(d);
        }
        e.used = ++cache.clock;
        return true;
    }
    return false;
}

// Copies the layers, leaving the caller's blobs to be handed to the tile cache. When the cache is
// full, the entry unused for longest is overwritten.
void KeepTile(TileKey key, const std::vector<LayerData>& layers) {
    TileCacheEntry e;
    e.key = std::move(key);
    for (const LayerData& d : layers) e.layers.emplace_back(d.data, d.data + d.size);
    BakeCache& cache = TheBakeCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    e.used = ++cache.clock;
    if (cache.entries.size() < BakeCache::kTiles) {
        cache.entries.push_back(std::move(e));
        return;
    }
    auto oldest =
        std::min_element(cache.entries.begin(), cache.entries.end(),
                         [](const TileCacheEntry& a, const TileCacheEntry& b) { return a.used < b.used; });
    *oldest = std::move(e);
}

// Smallest power of two not below v: 5 gives 8, and 0 or 1 gives 1.
unsigned int NextPow2(unsigned int v) {
    unsigned int p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Bits needed to number v things: 8 gives 3, 1 gives 0.
int Log2(unsigned int v) {
    int r = 0;
    while ((1u << r) < v) ++r;
    return r;
}

} // namespace

// Passes nothing about this piece; Bake finds geometry by walking the world's objects.
void NavGeometry::OnEnabled() { world().System<NavMeshSystem>(); }

// Takes over each valid key and adds a message to faults for each bad one, whose setting keeps its
// former value. One bad key does not stop the others from being read.
void NavSettings::Read(const Json& nav, std::vector<std::string>& faults) {
    if (!nav.is_object()) {
        faults.push_back("navigation: expected an object, got " + nav.dump().substr(0, 60));
        return;
    }
    struct Key {
        const char* name;
        float* value;
        float min;
        float max;
    };
    // Both limits are allowed values. The slope stays under 90 degrees, so its cosine is above 0
    // and a vertical wall never passes as walkable; the cell sizes stay above 0 because Bake
    // divides by them.
    const Key keys[] = {
        {"agentRadius", &agentRadius, 0, 50}, {"agentHeight", &agentHeight, 0.01f, 100},
        {"agentClimb", &agentClimb, 0, 50},   {"agentMaxSlope", &agentMaxSlope, 0, 89.9f},
        {"cellSize", &cellSize, 0.01f, 10},   {"cellHeight", &cellHeight, 0.01f, 10},
    };
    for (const auto& [key, value] : nav.items()) {
        if (key == "tileSize") {
            // Compared as a double: a huge integer must not wrap into the range.
            if (!value.is_number_integer() || value.get<double>() < 8 || value.get<double>() > 200)
                faults.push_back("navigation.tileSize: expected a whole number of cells from 8 to 200, got " +
                                 value.dump());
            else
                tileSize = value.get<int>();
            continue;
        }
        // The capture gives key a new name because C++17 lambdas cannot capture a structured
        // binding directly.
        const Key* k = std::find_if(std::begin(keys), std::end(keys),
                                    [&name = key](const Key& entry) { return name == entry.name; });
        if (k == std::end(keys)) {
            faults.push_back("navigation." + key + ": unknown key");
            continue;
        }
        if (!value.is_number() || value.get<float>() < k->min || value.get<float>() > k->max) {
            faults.push_back(fmt::format("navigation.{}: expected a number from {} to {}, got {}", key,
                                         k->min, k->max, value.dump()));
            continue;
        }
        *k->value = value.get<float>();
    }
}

// Bakes with the active scene's settings. Faults are logged and the bake goes on, with defaults in
// place of the bad values.
bool NavMeshSystem::Bake() {
    NavSettings s;
    const std::string& scene = world().activeSceneName();
    const Json& settings = world().content().SceneSettings(scene);
    if (auto it = settings.find("navigation"); it != settings.end()) {
        std::vector<std::string> faults;
        s.Read(*it, faults);
        for (const std::string& f : faults) log::Error("scene \"{}\": settings.{}", scene, f);
    }
    return Bake(s);
}

bool NavMeshSystem::Bake(const NavSettings& settings) {
    const auto t0 = std::chrono::steady_clock::now();
    settings_ = settings;
    NavSettings& s = settings_;
    // Has to come before the allocations below, which overwrite the mesh, cache and query pointers
    // without freeing them.
    Clear();

    BakeInput in;
    world().ForEachObject([&](SceneObject& o) {
        if (o.isTemplate() || o.destroyQueued() || !o.activeInTree()) return;
        for (const auto& c : o.components())
            if (auto* g = dynamic_cast<NavGeometry*>(c.get()); g && g->enabled()) AddGeometry(in, *g, s);
    });
    // Blocking pieces alone make no mesh. This returns false without a log message.
    if (!in.walkable) return false;

    TileConfig tc;
    rcConfig& cfg = tc.base;
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Rounding goes against the agent, so the mesh never promises too much. With cells of 0.25,
    // height 2 needs 8 cells, climb 0.4 allows 1 (from 1.6) and radius 0.6 keeps 3 clear (from
    // 2.4).
    cfg.walkableHeight = std::max(1, int(std::ceil(s.agentHeight / s.cellHeight)));
    cfg.walkableClimb = int(std::floor(s.agentClimb / s.cellHeight));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
    cfg.borderSize = cfg.walkableRadius + 3;
    // A layer is at most 255 cells wide, border included.
    cfg.tileSize = std::min(s.tileSize, 255 - 2 * cfg.borderSize);
    // For example, radius 15.5 with cells of 0.125 is 124 cells, so the border is 127 and only 255
    // - 254 = 1 cell would be left for the tile.
    if (cfg.tileSize < 8) {
        log::Error("navigation: agentRadius {} is too large for cellSize {}", s.agentRadius, s.cellSize);
        return false;
    }
    // Stored back into settings_, so it shows the size in use after the clamp.
    s.tileSize = cfg.tileSize;
    cfg.width = cfg.height = cfg.tileSize + 2 * cfg.borderSize;
    tc.tileWorld = float(cfg.tileSize) * cfg.cs;

    // Height grid aligned so that the main ground lands a hair above a cell boundary: agents then
    // stand at its true height instead of up to a cell above it.
    const float ch = cfg.ch;
    // Example: ground at 0, lowest point -1, ch 0.25. below is 4 + 1 = 5 and origin.y is -4.99 *
    // 0.25 = -1.2475. The ground lies 4.99 cells up and its voxels round up to 5, just 0.0025
    // above the true height. The extra cell keeps the lowest geometry inside the grid.
    const int below = int(std::ceil((in.groundY - in.bmin.y) / ch)) + 1;
    tc.origin = {in.bmin.x, in.groundY - (float(below) - 0.01f) * ch, in.bmin.z};
    tc.top = in.bmax.y + s.agentHeight + ch;
    const int tw = std::max(1, int(std::ceil((in.bmax.x - in.bmin.x) / tc.tileWorld)));
    const int th = std::max(1, int(std::ceil((in.bmax.z - in.bmin.z) / tc.tileWorld)));

    std::vector<std::vector<LayerData>> tiles(size_t(tw) * size_t(th));
    auto freeTiles = [&] {
        for (auto& t : tiles) {
            for (LayerData& d : t) dtFree(d.data);
            t.clear();
        }
    };
    std::atomic<bool> failed{false};
    std::vector<TileKey> keys(tiles.size());
    std::vector<int> toBuild;
    for (int i = 0; i < tw * th; ++i) {
        // Tiles are numbered row by row: x is i % tw and z is i / tw, here and in the workers.
        keys[size_t(i)] = MakeTileKey(in, tc, i % tw, i / tw);
        if (!CachedTile(keys[size_t(i)], tiles[size_t(i)])) toBuild.push_back(i);
    }
    if (!toBuild.empty()) {
        // Tiles are independent: voxelize them on a few threads, then hand them over in order.
        const int count = int(toBuild.size());
        std::atomic<int> next{0};
        auto work = [&] {
            // The atomic counter gives each index to one thread, and each tile writes only its own
            // vector, so no lock is needed. The compressor is shared, so it must bear calls from
            // several threads at once.
            for (int k = next++; k < count; k = next++) {
                const int i = toBuild[size_t(k)];
                if (!BuildTile(in, tc, core_->compressor, i % tw, i / tw, tiles[size_t(i)])) failed = true;
            }
        };
        // About one thread per 8 tiles, at most 8: 20 tiles allow 3. hardware_concurrency may
        // return 0, which the clamp raises to 1. The calling thread works too, so the pool holds
        // one fewer.
        const int threads =
            std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(8, (count + 7) / 8));
        std::vector<std::thread> pool;
        for (int i = 1; i < threads; ++i) pool.emplace_back(work);
        work();
        for (std::thread& t : pool) t.join();
        // Has to happen before addTile below, which gives the blobs away. After a failure nothing
        // is kept, since a tile may have only part of its layers.
        if (!failed)
            for (int i : toBuild) KeepTile(std::move(keys[size_t(i)]), tiles[size_t(i)]);
    }
    int layers = 0;
    for (const auto& t : tiles) layers += int(t.size());
    if (failed) {
        freeTiles();
        log::Error("navigation: the mesh could not be built (out of memory or too many regions in a tile)");
        return false;
    }

    // Each layer takes a mesh tile of its own, so the count is of layers, not grid cells.
    const unsigned int maxTiles = NextPow2(unsigned(std::max(1, layers)));
    const int tileBits = Log2(maxTiles);
    if (tileBits > 14) {
        freeTiles();
        log::Error("navigation: the level needs {} tiles, too many; raise cellSize or tileSize", layers);
        return false;
    }
    nav::Core& c = *core_;
    c.mesh = dtAllocNavMesh();
    c.cache = dtAllocTileCache();
    dtNavMeshParams mp{};
    dtVcopy(mp.orig, nav::F(tc.origin));
    mp.tileWidth = mp.tileHeight = tc.tileWorld;
    mp.maxTiles = int(maxTiles);
    // Detour packs tile and polygon numbers into one id, so they share 22 bits here: 8 tiles (3
    // bits) leave 19, capped at 16, while 14 tile bits leave 8, or 256 polygons per tile. This is
    // why more than 14 tile bits are refused above.
    mp.maxPolys = 1 << std::min(16, 22 - tileBits);
    dtTileCacheParams tp{};
    dtVcopy(tp.orig, nav::F(tc.origin));
    tp.cs = cfg.cs;
    tp.ch = cfg.ch;
    tp.width = tp.height = cfg.tileSize;
    // World units here, whereas the same settings in cfg are counted in cells.
    tp.walkableHeight = s.agentHeight;
    tp.walkableRadius = s.agentRadius;
    tp.walkableClimb = s.agentClimb;
    tp.maxSimplificationError = 1.3f;
    tp.maxTiles = int(maxTiles);
    tp.maxObstacles = nav::kMaxObstacles;
    if (!c.mesh || !c.cache || dtStatusFailed(c.mesh->init(&mp)) ||
        dtStatusFailed(c.cache->init(&tp, &c.talloc, &c.compressor, &c.meshFlags))) {
        // The tile cache does not own any blob yet, so they are freed here.
        freeTiles();
        c.FreeMesh();
        log::Error("navigation: the mesh could not be set up");
        return false;
    }
    // With this flag a successful add passes ownership to the tile cache; only a refused blob is
    // freed here. All layers must be in before the mesh tiles are built from them.
    for (auto& t : tiles)
        for (LayerData& d : t)
            if (dtStatusFailed(c.cache->addTile(d.data, d.size, DT_COMPRESSEDTILE_FREE_DATA, nullptr)))
                dtFree(d.data);
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) c.cache->buildNavMeshTilesAt(tx, ty, c.mesh);
    c.query = dtAllocNavMeshQuery();
    if (!c.query || dtStatusFailed(c.query->init(c.mesh, nav::kMaxQueryNodes))) {
        c.FreeMesh();
        log::Error("navigation: the mesh could not be set up");
        return false;
    }
    // Search boxes for finding mesh near an agent or a target. Radii under 0.5 count as 0.5, so
    // even a tiny agent searches 2 units sideways for its place and 4 for a target.
    const float r = std::max(s.agentRadius, 0.5f);
    c.placeExtents = {r * 4, s.agentHeight, r * 4};
    c.targetExtents = {r * 8, s.agentHeight * 2, r * 8};

    ++meshEpoch_;
    // Carve what is live now, before anyone paths on the mesh.
    SyncObstacleShapes();
    // Repeats while UpdateObstacles reports more to do; the limit keeps a bake from hanging if
    // that never ends.
    for (int guard = 0; guard < 100000 && UpdateObstacles(true); ++guard) {}
    // Placed after the carving, so that no agent lands on mesh that an obstacle is about to
    // remove.
    for (NavAgent* a : agents_) Place(*a, a->object().position());

    stats_ = {};
    stats_.tilesX = tw;
    stats_.tilesZ = th;
    const dtNavMesh& mesh = *c.mesh;
    // Slots without a header are unused, as maxTiles was rounded up to a power of two.
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh.getTile(i); t && t->header) {
            ++stats_.layers;
            stats_.polygons += t->header->polyCount;
        }
    stats_.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return true;
}

} // namespace strat

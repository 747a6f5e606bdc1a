#pragma once
// Private to engine/nav: the Detour objects behind the navigation system and the per-agent state.
#include "engine/core/Math.h"
#include "engine/nav/NavMeshSystem.h"

#include <DetourLocalBoundary.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>
#include <DetourPathCorridor.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cstdint>
#include <vector>

namespace strat::nav {

constexpr int kMaxCorners = 4;     // corners an agent looks ahead
constexpr int kMaxPathPolys = 256; // polygons in one path; longer paths are walked in parts
constexpr int kMaxNeighbours = 6;  // agents and obstacles an agent steers around
constexpr int kMaxQueryNodes = 8192;
constexpr int kMaxObstacles = 2048;
constexpr int kMaxLayersPerTile = 8;
constexpr unsigned short kPolyWalk = 1;
// Ids in the neighbour grid: agents below, uncarved obstacles from here on.
constexpr int kObstacleIdBase = 1 << 24;

inline const float* F(const Vec3& v) { return &v.x; }
inline float* F(Vec3& v) { return &v.x; }
inline Vec3 V(const float* p) { return {p[0], p[1], p[2]}; }
inline float Dist2D(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Tile rebuilds draw their scratch memory from one growing block instead of the heap.
struct LinearAlloc final : dtTileCacheAlloc {
    std::vector<unsigned char> block;
    std::vector<void*> spill; // requests the block could not hold since the last reset
    size_t top = 0;
    size_t need = 0;
    ~LinearAlloc() override { reset(); }
    void reset() override;
    void* alloc(size_t size) override;
    void free(void*) override {}
};

// Tiles are kept as they are: there is no compression library, and the memory is small.
struct PassThrough final : dtTileCacheCompressor {
    int maxCompressedSize(int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* in, int n, unsigned char* out, int max, int* outN) override;
    dtStatus decompress(const unsigned char* in, int n, unsigned char* out, int max, int* outN) override;
};

// Every polygon the tile cache builds is plain walkable ground.
struct MeshFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) override;
};

// An obstacle that is not carving this frame: agents avoid it as a circle.
struct AvoidCircle {
    Vec3 pos; // footprint centre at its base
    float radius;
    float top;
};

// Who is near whom, rebuilt every frame: entries sorted by hashed cell (a counting sort), so a
// query reads a few short runs of one array. Tables only grow.
class CellGrid {
public:
    void Begin(float cellSize) {
        inv_ = 1.0f / cellSize;
        raw_.clear();
    }
    // What a query hands back: the item's id and the values it was added with, so that callers
    // can sift without visiting the items themselves.
    struct Item {
        int id;
        Vec3 pos;
        float radius;
        float height;
    };
    // An item in every cell its footprint (a circle around pos) touches.
    void Add(const Item& item);
    void Build();
    // f(item) for the items in the cells the box touches; an item over several cells may come twice.
    template <class F>
    void Query(float minx, float minz, float maxx, float maxz, F&& f) const {
        if (sorted_.empty()) return;
        const int x0 = Cell(minx), x1 = Cell(maxx), z0 = Cell(minz), z1 = Cell(maxz);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const uint32_t b = Hash(x, z);
                for (uint32_t e = start_[b]; e < start_[b + 1]; ++e)
                    if (sorted_[e].cx == x && sorted_[e].cz == z) f(sorted_[e].item);
            }
    }

private:
    struct Entry {
        int cx, cz;
        Item item;
    };
    int Cell(float v) const { return int(std::floor(v * inv_)); }
    uint32_t Hash(int x, int z) const { return (uint32_t(x) * 73856093u ^ uint32_t(z) * 19349663u) & mask_; }
    float inv_ = 1;
    uint32_t mask_ = 0;
    std::vector<Entry> raw_, sorted_;
    std::vector<uint32_t> start_;
};

struct Core {
    dtNavMesh* mesh = nullptr;
    dtTileCache* cache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter; // all areas
    LinearAlloc talloc;
    PassThrough compressor;
    MeshFlags meshFlags;
    dtObstacleAvoidanceQuery* avoid = nullptr;
    dtObstacleAvoidanceParams avoidParams[4];
    CellGrid grid;
    std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kMaxPathPolys);
    std::vector<float> straight = std::vector<float>(kMaxPathPolys * 3);
    std::vector<AvoidCircle> circles;
    bool tilesPending = false; // obstacle work handed to the tile cache and not finished
    Vec3 placeExtents{2, 2, 2};
    Vec3 targetExtents{4, 4, 4};

    Core();
    ~Core();
    void FreeMesh();
    // Nearest polygon within the half extents; 0 when none.
    dtPolyRef Nearest(const Vec3& p, const Vec3& halfExtents, Vec3& onMesh) const;
};

enum class PathState : uint8_t { None, Pending, Valid };

struct AgentSim {
    dtPathCorridor corridor;
    dtLocalBoundary boundary;
    Vec3 pos{0};
    Vec3 vel{0}, dvel{0}, nvel{0}, disp{0};
    Vec3 lastWritten{0}; // object position as we last set it; anything else is a move from outside
    Vec3 destination{0}; // as asked
    float corners[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerPolys[kMaxCorners] = {};
    int ncorners = 0;
    int neis[kMaxNeighbours] = {};
    int nneis = 0;
    PathState path = PathState::None;
    bool placed = false;
    bool partial = false;   // the path ends short of the destination
    bool truncated = false; // ... because the search stopped early (long path), not for want of a way
    bool stopped = false;
    bool queued = false; // in the system's path queue
    uint8_t retries = 0; // searches again from the end of a truncated path

    AgentSim() { corridor.init(kMaxPathPolys); }
};

// Convex hull of 2D points (x, z), counter-clockwise seen from above; returns the vertex count.
int ConvexHullXZ(const Vec3* points, int n, float* out /* 3 floats per vertex */);

} // namespace strat::nav

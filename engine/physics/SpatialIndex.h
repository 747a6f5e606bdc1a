#pragma once
// Broad phase for trigger pairs and queries: per layer, a few dense grids over the ground plane
// (X, Z) with cell sizes from 4 m to 256 m. An item goes to the grid whose cell is at least as
// large as its footprint and is bucketed by the cell of its centre, so a query visits only the
// cells within half a cell of its box; items are sorted by row and column, so one row of a
// query is one contiguous run of items, however many empty cells it spans. Larger items sit in
// one plain list per layer. A grid covers the rectangle of its items; when that would take more
// than a few cells per item (a far outlier), its cells grow instead.
// Rebuilt from scratch (a counting sort): O(items + cells), no per-item bookkeeping, and no
// allocation once the arrays have grown. An item may be placed by a grown box that its own box
// then moves within: searches test the grown boxes, the item keeps its own (which its owner
// may update in place), so callers that test the item's box or shape see it where it is now.
#include "engine/core/Arena.h"
#include "engine/physics/Bounds.h"
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace strat {
class WorkerPool;
}

namespace strat::physics {

// Room for n elements, grown geometrically: assign() alone reallocates to the exact size at each
// new high-water mark, which a list rebuilt every tick reaches again and again early in play.
template <class V>
void ReserveGrowing(V& v, size_t n) {
    if (n > v.capacity()) v.reserve(std::max(v.capacity() * 2, n));
}
// Scratch written by index: at least n entries, doubling, so that a steady load stops resizing.
template <class V>
void SizeGrowing(V& v, size_t n) {
    if (n > v.size()) v.resize(std::max(v.size() * 2, n));
}

// What pair finding needs of an item, kept in the item: queries run in the order of the items,
// which is by place, so the candidates of neighbouring queries sit in the same cache lines.
struct IndexPayload {
    uint32_t serial = 0;
    uint16_t layer = 0;
    uint16_t flags = 0;
    const void* owner = nullptr;
    ShapeGeo geo;
};

// Two whole lines: the sync rewrites settled items from several threads, by slot, while items
// sit by place, so items sharing a line would be written from two cores at once.
struct alignas(64) IndexItem {
    float minX, minY, minZ, maxX, maxY, maxZ;
    uint32_t id;
    IndexPayload data;
};

class SpatialIndex {
public:
    static constexpr int kLevels = 7; // cell sizes 4, 8, ... 256 m
    static constexpr float kBaseCell = 4;

    void Clear() {
        staged_.clear();
        stagedItems_.clear();
        stagedBoxes_.clear();
    }
    void Add(uint32_t id, int layer, const Bounds& b, const IndexPayload& data = {}) {
        Add(id, layer, b, b, data);
    }
    // Placed and searched by `grown`, which holds the item's own box `b`.
    void Add(uint32_t id, int layer, const Bounds& grown, const Bounds& b, const IndexPayload& data);
    // Filling from several threads: Stage(n) makes n entries (after Clear), and each Put fills
    // one, for items that are Placeable (Add leaves the others out).
    static bool Placeable(int layer, const Bounds& b);
    void Stage(size_t n);
    void Put(size_t k, uint32_t id, int layer, const Bounds& grown, const Bounds& b,
             const IndexPayload& data);
    // `workers` (optional) share the copying when there are many items; the result is the same.
    void Build(WorkerPool* workers = nullptr);
    size_t size() const { return items_.size(); }
    // Every item, grouped by layer and grid and then by place.
    const HugeVector<IndexItem>& items() const { return items_; }
    // For owners that update their items' boxes and payloads in place (within the grown boxes).
    IndexItem* mutableItems() { return items_.data(); }
    // Box around every item's grown box; false when empty.
    bool Extent(Bounds& out) const {
        out = extent_;
        return !items_.empty();
    }
    // Whether a box (an item, or its packed copy) meets q; without a branch, for filters that
    // count instead of testing.
    template <class B>
    static bool Meets(const B& b, const Bounds& q) {
        return (b.minX <= q.max.x) & (q.min.x <= b.maxX) & (b.minZ <= q.max.z) & (q.min.z <= b.maxZ) &
               (b.minY <= q.max.y) & (q.min.y <= b.maxY);
    }
    // Calls f(const IndexItem&) once for every item on a layer of `layerMask` whose box meets q.
    template <class F>
    void Query(const Bounds& q, uint32_t layerMask, F&& f) const;
    // The same items, written to out[n...] without a branch per box (pair finding filters them
    // further the same way); returns the new count. `out` is storage: grown, never shrunk, and
    // only its first n entries are meaningful.
    size_t Collect(const Bounds& q, uint32_t layerMask, std::vector<const IndexItem*>& out, size_t n) const {
        CollectTag tag{&out, n};
        Query(q, layerMask, tag);
        return tag.n;
    }

private:
    struct Grid {
        float cell = kBaseCell;
        float inv = 1 / kBaseCell;
        int32_t x0 = 0, z0 = 0; // first cell
        int32_t nx = 0, nz = 0;
        uint32_t cellBase = 0; // into cellStart_
        uint32_t count = 0;
        float minX = 0, minZ = 0, maxX = 0, maxZ = 0; // item centres
    };
    // What the counting passes read of a staged item, apart from the item itself: they stream
    // through these small records, and only the last pass touches the items.
    struct Staged {
        float cx, cz; // centre of the box
        uint32_t grid;
        uint32_t cell;
    };
    static constexpr int kGridsPerLayer = kLevels + 1; // the last one is the list of large items
    // floor(v * inv), clamped to ±1e9 (NaN to the low end): by truncation and a compare, which
    // is a few instructions where the baseline instruction set has no float floor.
    static int32_t CellOf(float v, float inv) {
        const float c = v * inv;
        if (!(c > -1e9f)) return -1000000000;
        if (c > 1e9f) return 1000000000;
        const int32_t t = int32_t(c);
        return t - int32_t(c < float(t));
    }
    // Items' boxes apart from the items, in the same order: a scan reads only these, packed,
    // and touches an item only when its box meets the query.
    struct Box {
        float minX, minY, minZ, maxX, maxY, maxZ;
    };
    struct CollectTag {
        std::vector<const IndexItem*>* out;
        size_t n;
    };
    static void Scan(const Box* b, const Box* end, const IndexItem* items, const Bounds& q, CollectTag& c) {
        std::vector<const IndexItem*>& out = *c.out;
        size_t n = c.n;
        SizeGrowing(out, n + size_t(end - b));
        const IndexItem** dst = out.data();
        for (const Box* it = b; it != end; ++it) {
            dst[n] = items + (it - b);
            n += size_t(Meets(*it, q));
        }
        c.n = n;
    }
    template <class F>
    static void Scan(const Box* b, const Box* end, const IndexItem* items, const Bounds& q, F& f) {
        for (const Box* it = b; it != end; ++it)
            if (Meets(*it, q)) f(items[it - b]);
    }

    std::vector<Staged> staged_;
    std::vector<IndexItem> stagedItems_; // beside staged_
    std::vector<Box> stagedBoxes_;       // the grown boxes, beside staged_
    std::array<Grid, 32 * kGridsPerLayer> grids_{};
    std::vector<uint32_t> cellStart_;
    std::vector<uint32_t> cursor_;
    HugeVector<IndexItem> items_;
    HugeVector<Box> boxes_; // boxes_[k] is items_[k]'s
    Bounds extent_;
    std::vector<Bounds> partExtents_;
    uint32_t layers_ = 0;
    std::array<uint32_t, 32> levels_{}; // per layer, a bit per non-empty grid
};

template <class F>
void SpatialIndex::Query(const Bounds& q, uint32_t layerMask, F&& f) const {
    uint32_t layers = layerMask & layers_;
    const IndexItem* items = items_.data();
    const Box* boxes = boxes_.data();
    const uint32_t* starts = cellStart_.data();
    while (layers) {
        const int layer = __builtin_ctz(layers);
        layers &= layers - 1;
        uint32_t grids = levels_[size_t(layer)];
        while (grids) {
            const int level = __builtin_ctz(grids);
            grids &= grids - 1;
            const Grid& g = grids_[size_t(layer * kGridsPerLayer + level)];
            if (level == kLevels) {
                Scan(boxes + starts[g.cellBase], boxes + starts[g.cellBase + 1], items + starts[g.cellBase],
                     q, f);
                continue;
            }
            const float h = g.cell * 0.5f;
            // Items are bucketed by centre, and the grid knows its centres' rectangle: a query
            // that reaches none of it skips the cell arithmetic.
            if (q.max.x + h < g.minX || g.maxX < q.min.x - h || q.max.z + h < g.minZ || g.maxZ < q.min.z - h)
                continue;
            const int32_t x0 = std::max(CellOf(q.min.x - h, g.inv), g.x0);
            const int32_t x1 = std::min(CellOf(q.max.x + h, g.inv), g.x0 + g.nx - 1);
            const int32_t z0 = std::max(CellOf(q.min.z - h, g.inv), g.z0);
            const int32_t z1 = std::min(CellOf(q.max.z + h, g.inv), g.z0 + g.nz - 1);
            if (x0 > x1) continue; // a NaN box passes the test above and reaches no cell
            for (int32_t z = z0; z <= z1; ++z) {
                const uint32_t row = g.cellBase + uint32_t(z - g.z0) * uint32_t(g.nx);
                const uint32_t first = starts[row + uint32_t(x0 - g.x0)];
                Scan(boxes + first, boxes + starts[row + uint32_t(x1 - g.x0) + 1], items + first, q, f);
            }
        }
    }
}

} // namespace strat::physics

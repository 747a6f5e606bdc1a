/*
 * Sorts staged items into the grids that Query walks. Items enter three parallel arrays, by Add or
 * by Stage and Put; Build then measures each grid, counts items per cell, turns the counts into
 * start offsets and copies items and boxes to their places. Staged entries reach queries only
 * through Build, which does not clear them, so a caller that fills afresh calls Clear first.
 */
#include "engine/physics/SpatialIndex.h"

#include "engine/core/WorkerPool.h"

#include <algorithm>
#include <limits>

namespace strat::physics {

bool SpatialIndex::Placeable(int layer, const Bounds& b) {
    // layers_ has one bit per layer and grids_ has 32 blocks; another number would index outside
    // both.
    if (layer < 0 || layer > 31) return false;
    // NaN or infinite boxes cannot be placed; they are left out rather than poisoning a grid.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b.min[i]) || !std::isfinite(b.max[i])) return false;
    return true;
}

void SpatialIndex::Add(uint32_t id, int layer, const Bounds& grown, const Bounds& b,
                       const IndexPayload& data) {
    if (!Placeable(layer, grown)) return;
    staged_.emplace_back();
    stagedItems_.emplace_back();
    stagedBoxes_.emplace_back();
    Put(staged_.size() - 1, id, layer, grown, b, data);
}

// Build reads all n entries, so each needs its Put first. After Clear, one left unfilled would be
// built as an item at the origin of layer 0.
void SpatialIndex::Stage(size_t n) {
    ReserveGrowing(staged_, n);
    ReserveGrowing(stagedItems_, n);
    ReserveGrowing(stagedBoxes_, n);
    staged_.resize(n);
    stagedItems_.resize(n);
    stagedBoxes_.resize(n);
}

void SpatialIndex::Put(size_t k, uint32_t id, int layer, const Bounds& grown, const Bounds& b,
                       const IndexPayload& data) {
    const float extent = std::max(grown.max.x - grown.min.x, grown.max.z - grown.min.z);
    int level = 0;
    float cell = kBaseCell;
    // Height plays no part in the choice. An extent of 10 passes 4 and 8 and stops at 16, level 2;
    // above 256 the loop ends at kLevels, the list of large items.
    while (level < kLevels && extent > cell) {
        ++level;
        cell *= 2;
    }
    staged_[k] = {(grown.min.x + grown.max.x) * 0.5f, (grown.min.z + grown.max.z) * 0.5f,
                  uint32_t(layer * kGridsPerLayer + level), 0};
    stagedItems_[k] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z, id, data};
    stagedBoxes_[k] = {grown.min.x, grown.min.y, grown.min.z, grown.max.x, grown.max.y, grown.max.z};
}

void SpatialIndex::Build(WorkerPool* workers) {
    // Only layers used by the last build can hold counts, so this reads levels_ before it is
    // cleared. A stale count would keep the first item below from restarting its grid's rectangle.
    for (int l = 0; l < 32; ++l)
        if (levels_[size_t(l)])
            for (int k = 0; k < kGridsPerLayer; ++k) grids_[size_t(l * kGridsPerLayer + k)].count = 0;
    layers_ = 0;
    levels_.fill(0);
    for (const Staged& s : staged_) {
        Grid& g = grids_[s.grid];
        const float cx = s.cx, cz = s.cz;
        if (g.count++ == 0) {
            g.minX = g.maxX = cx;
            g.minZ = g.maxZ = cz;
        } else {
            g.minX = std::min(g.minX, cx);
            g.maxX = std::max(g.maxX, cx);
            g.minZ = std::min(g.minZ, cz);
            g.maxZ = std::max(g.maxZ, cz);
        }
    }
    uint32_t cells = 0;
    for (int l = 0; l < 32; ++l)
        for (int k = 0; k < kGridsPerLayer; ++k) {
            Grid& g = grids_[size_t(l * kGridsPerLayer + k)];
            if (!g.count) continue;
            layers_ |= 1u << l;
            levels_[size_t(l)] |= 1u << k;
            g.cellBase = cells;
            if (k == kLevels) {
                g.nx = g.nz = 1;
                ++cells;
                continue;
            }
            // Cells grow when the rectangle would need many per item (a far outlier).
            const uint64_t cap = std::max<uint64_t>(256, uint64_t(g.count) * 8);
            g.cell = kBaseCell * float(1 << k);
            // Ten items give a cap of 256. Centres spanning 0 to 400 by 0 to 40 need 101 x 11
            // cells at 4 m and 51 x 6 at 8 m, both too many, then 26 x 3 = 78 at 16 m.
            for (;;) {
                g.inv = 1 / g.cell;
                g.x0 = CellOf(g.minX, g.inv);
                g.z0 = CellOf(g.minZ, g.inv);
                g.nx = CellOf(g.maxX, g.inv) - g.x0 + 1;
                g.nz = CellOf(g.maxZ, g.inv) - g.z0 + 1;
                if (uint64_t(g.nx) * uint64_t(g.nz) <= cap) break;
                g.cell *= 2;
            }
            cells += uint32_t(g.nx * g.nz);
        }
    ReserveGrowing(cellStart_, size_t(cells) + 1);
    ReserveGrowing(cursor_, size_t(cells) + 1);
    cellStart_.assign(size_t(cells) + 1, 0);
    for (Staged& s : staged_) {
        const Grid& g = grids_[s.grid];
        uint32_t cell = 0;
        // The list of large items gets no cell size or origin above, so it must skip this
        // arithmetic; its single cell is 0.
        if (g.nx * g.nz > 1) {
            const int32_t x = std::clamp(CellOf(s.cx, g.inv) - g.x0, 0, g.nx - 1);
            const int32_t z = std::clamp(CellOf(s.cz, g.inv) - g.z0, 0, g.nz - 1);
            cell = uint32_t(z) * uint32_t(g.nx) + uint32_t(x);
        }
        s.cell = g.cellBase + cell;
        // Counted one slot up, so that the sums below leave each cell's start at its own index and
        // its end at the next: counts 2, 0, 3 become 0, 2, 2, 5.
        ++cellStart_[s.cell + 1];
    }
    for (uint32_t i = 0; i < cells; ++i) cellStart_[i + 1] += cellStart_[i];
    // Each staged item's place, then the copies: those are the bulk of the work, and each part
    // of them writes its own places, so they may be split over workers.
    cursor_.assign(cellStart_.begin(), cellStart_.end());
    // From here st.cell is the item's final index, no longer its cell. The cursors are a copy
    // because Query still needs the starts in cellStart_.
    for (Staged& st : staged_) st.cell = cursor_[st.cell]++;
    const size_t n = staged_.size();
    items_.resize(n);
    boxes_.resize(n);
    constexpr size_t kPerPart = 4096;
    // Fewer than 8192 items stay in one part; 10000 make two, of 5000 each.
    const size_t parts = workers && workers->threads() > 1 ? std::clamp<size_t>(n / kPerPart, 1, 16) : 1;
    if (partExtents_.size() < parts) partExtents_.resize(parts);
    const auto copy = [&](int part) {
        Bounds e{Vec3(std::numeric_limits<float>::max()), Vec3(-std::numeric_limits<float>::max())};
        for (size_t j = n * size_t(part) / parts, end = n * size_t(part + 1) / parts; j < end; ++j) {
            const Box& g = stagedBoxes_[j];
            const uint32_t k = staged_[j].cell;
            items_[k] = stagedItems_[j];
            boxes_[k] = g;
            e.Encapsulate(Bounds{{g.minX, g.minY, g.minZ}, {g.maxX, g.maxY, g.maxZ}});
        }
        partExtents_[size_t(part)] = e;
    };
    if (parts > 1)
        workers->Run(int(parts), copy);
    else
        copy(0);
    extent_ = partExtents_[0];
    // partExtents_ may be longer than parts after a larger build, so the loop stops at parts.
    for (size_t k = 1; k < parts; ++k) extent_.Encapsulate(partExtents_[k]);
}

} // namespace strat::physics

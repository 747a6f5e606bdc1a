// Trigger pairs: settling proxies into the indexes, and each step's search for overlapping
// pairs (the settled triggers' kept candidates, then the loose index).
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

#include <algorithm>

namespace strat {

namespace {
using physics::ShapeKind;
using Impl = PhysicsWorld::Impl;
} // namespace

namespace {
// The pairs of one query: a handful, in no useful order, each with another serial (the high
// half). A key's place is the count of smaller serials, found without a branch (and in vector
// registers): an insertion sort here loses most of its time to mispredicted branches.
void SortKeys(uint64_t* b, uint64_t* e) {
    constexpr size_t kSmall = 64;
    const size_t n = size_t(e - b);
    if (n > kSmall || n < 2) {
        if (n > kSmall) std::sort(b, e);
        return;
    }
    uint32_t serials[kSmall];
    uint64_t sorted[kSmall];
    for (size_t i = 0; i < n; ++i) serials[i] = uint32_t(b[i] >> 32);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t v = serials[i];
        uint32_t rank = 0;
        for (size_t j = 0; j < n; ++j) rank += uint32_t(serials[j] < v);
        sorted[rank] = b[i];
    }
    std::copy_n(sorted, n, b);
}
} // namespace

void Impl::BuildIndexes() {
    if (!looseDirty && !unsettled && matrix == settledMatrix) return;
    ListOccupied(); // proxies may have come and gone since the sync
    // Settle again when the loose proxies, or the settled ones gone since, cost more than a
    // settling would save; dense per-slot reads only. The same pass lists the loose ones. Those
    // that a settling left loose (too fast) are not counted: settling again would not place
    // them either. A small scene settles too: its loose triggers would search every index each
    // step.
    const auto listLoose = [&] {
        looseSlots.clear();
        physics::ReserveGrowing(looseSlots, liveSlots.size());
        size_t settled = 0;
        for (const uint32_t i : liveSlots) {
            const uint32_t serial = liveSerial[i];
            const bool isSettled = settledSerial[i] == serial;
            settled += serial && isSettled;
            if (serial && !isSettled) looseSlots.push_back(i);
        }
        return settled;
    };
    const size_t settled = listLoose(), loose = looseSlots.size();
    const size_t gone = settledCount - std::min(settledCount, settled);
    if (unsettled || matrix != settledMatrix || escapes > settledCount / 8 + 16 ||
        loose > looseAtSettle + settled / 2 + 32 || gone > settledCount / 4 + 64) {
        Settle();
        listLoose();
        looseAtSettle = looseSlots.size();
    }
    BuildLoose();
}

void Impl::BuildLoose() {
    looseDirty = false;
    looseIndex.Clear();
    // Loose proxies are scattered over the slots: each one's record is asked for a few ahead.
    constexpr size_t kAhead = 8;
    const size_t n = looseSlots.size();
    for (size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) AskForRecord(looseSlots[k + kAhead]);
        const uint32_t i = looseSlots[k];
        const Proxy& p = proxies[i];
        if (!p.meshEmpty && physics::SpatialIndex::Placeable(p.layer, p.box))
            looseIndex.Add(i, p.layer, p.box, Payload(p));
    }
    looseIndex.Build();
}

void Impl::Settle() {
    unsettled = false;
    settledMatrix = matrix;
    escapes = 0;
    // Which index a proxy goes to (kNoIndex: it stays loose), with its settled mark and grown
    // box written; movers' boxes grow with their speed, and the fastest stay loose.
    const auto decide = [&](uint32_t i, const Proxy& p) -> uint8_t {
        settledSerial[i] = 0;
        if (!p.collider || !p.serial || p.dead || p.meshEmpty || !(Travel(p) * kLead <= kMaxMargin) ||
            !physics::SpatialIndex::Placeable(p.layer, p.box))
            return kNoIndex;
        settledSerial[i] = p.serial;
        Bounds& g = grownBox[i];
        g = p.box;
        if (p.mover != Mover::Static) g.Expand(std::max(kMargin, Travel(p) * kLead));
        return uint8_t(p.mover);
    };
    // One pass over the proxies, in slot order, puts each into the index of how it moves: the
    // records are large and were read once per index before.
    physics::SpatialIndex* const byMover[3] = {&staticIndex, &codeIndex, &bodyIndex};
    for (physics::SpatialIndex* x : byMover) x->Clear();
    const size_t n = liveSlots.size();
    constexpr size_t kAhead = 4;
    if (workers.threads() <= 1 || n < kWideSync) {
        for (size_t k = 0; k < n; ++k) {
            if (k + kAhead < n) AskForRecord(liveSlots[k + kAhead]);
            const uint32_t i = liveSlots[k];
            const Proxy& p = proxies[i];
            if (const uint8_t m = decide(i, p); m != kNoIndex)
                byMover[m]->Add(i, p.layer, grownBox[i], p.box, Payload(p));
        }
    } else {
        // Many proxies: the workers read the records, in parts by slot. The first pass decides
        // each one's index (and grows its box) and counts them per part; the second puts them
        // at their places, which are those the single pass gives, so the indexes come out the
        // same.
        const size_t parts = workers.PartsFor(n / 256);
        if (settleParts.size() < parts) settleParts.resize(parts);
        settleMover.resize(n);
        workers.Run(int(parts), [&](int part) {
            SettlePart& sp = settleParts[size_t(part)];
            sp.count = {0, 0, 0};
            const size_t end = n * size_t(part + 1) / parts;
            for (size_t k = n * size_t(part) / parts; k < end; ++k) {
                if (k + kAhead < end) AskForRecord(liveSlots[k + kAhead]);
                const uint8_t m = decide(liveSlots[k], proxies[liveSlots[k]]);
                if (m != kNoIndex) ++sp.count[m];
                settleMover[k] = m;
            }
        });
        for (int m = 0; m < 3; ++m) {
            uint32_t total = 0;
            for (size_t part = 0; part < parts; ++part) {
                settleParts[part].first[size_t(m)] = total;
                total += settleParts[part].count[size_t(m)];
            }
            byMover[m]->Stage(total);
        }
        workers.Run(int(parts), [&](int part) {
            std::array<uint32_t, 3> at = settleParts[size_t(part)].first;
            const size_t end = n * size_t(part + 1) / parts;
            for (size_t k = n * size_t(part) / parts; k < end; ++k) {
                const uint8_t m = settleMover[k];
                if (m == kNoIndex) continue;
                const uint32_t i = liveSlots[k];
                const Proxy& p = proxies[i];
                byMover[m]->Put(at[m]++, i, p.layer, grownBox[i], p.box, Payload(p));
            }
        });
    }
    settledCount = 0;
    for (physics::SpatialIndex* x : byMover) {
        x->Build(&workers);
        physics::IndexItem* items = x->mutableItems();
        for (size_t k = 0; k < x->size(); ++k) settledItem[items[k].id] = &items[k];
        settledCount += x->size();
    }
    // Every settled trigger's candidates by the grown boxes, with the tests that hold while
    // both stay settled (not itself, not its own object, a trigger pair from the lower serial);
    // in parts over the workers as pair finding cuts them, each part into its own list, at
    // which it points its own queries once the list is complete.
    queries.clear();
    for (const physics::SpatialIndex* index : {&staticIndex, &codeIndex, &bodyIndex})
        for (const physics::IndexItem& item : index->items())
            if (item.data.flags & kItemTrigger)
                queries.push_back(
                    {&item, index == &staticIndex, nullptr, nullptr, 0, item.id, item.data.serial});
    constexpr size_t kQueriesPerPart = 128;
    const size_t count = queries.size();
    const size_t parts = count >= 1024 ? workers.PartsFor(count / kQueriesPerPart) : 1;
    if (pairParts.size() < parts) pairParts.resize(parts);
    if (settledAnswers.size() < parts) settledAnswers.resize(parts);
    odometer.assign(proxies.size(), 0.0);
    workers.Run(int(parts), [&](int k) {
        PairPart& part = pairParts[size_t(k)];
        auto& list = settledAnswers[size_t(k)].list;
        auto& known = settledAnswers[size_t(k)].known;
        list.clear();
        known.clear();
        const size_t first = count * size_t(k) / parts, last = count * size_t(k + 1) / parts;
        for (size_t r = first; r < last; ++r) {
            TriggerQuery& tq = queries[r];
            const physics::IndexItem& item = *tq.item;
            const physics::IndexPayload& q = item.data;
            const Bounds& qb = grownBox[item.id];
            size_t cands = 0;
            if (!tq.fromStatic) cands = staticIndex.Collect(qb, matrix[q.layer], part.candidates, cands);
            cands = codeIndex.Collect(qb, matrix[q.layer], part.candidates, cands);
            cands = bodyIndex.Collect(qb, matrix[q.layer], part.candidates, cands);
            const size_t begin = list.size();
            for (size_t h = 0; h < cands; ++h) {
                const physics::IndexItem* it = part.candidates[h];
                const physics::IndexPayload& c = it->data;
                if (it->id != item.id && c.owner != q.owner &&
                    (!(c.flags & kItemTrigger) || c.serial >= q.serial))
                    list.push_back(it);
            }
            // By serial, the order of the pairs: as serial << 32 | place, sorted as numbers.
            tq.count = uint32_t(list.size() - begin);
            physics::SizeGrowing(part.keys, tq.count);
            physics::SizeGrowing(part.near, tq.count);
            const physics::IndexItem** own = list.data() + begin;
            for (uint32_t h = 0; h < tq.count; ++h) part.keys[h] = (uint64_t(own[h]->data.serial) << 32) | h;
            SortKeys(part.keys.data(), part.keys.data() + tq.count);
            for (uint32_t h = 0; h < tq.count; ++h) part.near[h] = own[uint32_t(part.keys[h])];
            std::copy_n(part.near.data(), tq.count, own);
            for (uint32_t h = 0; h < tq.count; ++h)
                known.push_back({own[h]->id, own[h]->data.serial, -1.0, false});
        }
        for (size_t r = first, at = 0; r < last; at += queries[r++].count) {
            queries[r].list = list.data() + at;
            queries[r].known = known.data() + at;
        }
    });
    // The settled triggers' queries stand until the next settling; each step only drops those
    // no longer settled (in the parts) and adds the loose ones after them.
    settledQueryCount = count;
}

bool Impl::Exact(uint32_t qSlot, const physics::ShapeGeo& q, uint32_t cSlot, const physics::ShapeGeo& c) {
    const bool qm = q.kind == ShapeKind::Mesh, cm = c.kind == ShapeKind::Mesh;
    if (qm || cm) {
        if (qm && cm) return false; // Bullet has no mesh-mesh test; meshes are level geometry
        return qm ? ShapeVsMesh(c, proxies[qSlot]) : ShapeVsMesh(q, proxies[cSlot]);
    }
    return physics::Overlap(q, c);
}

bool Impl::ShapeVsMesh(const physics::ShapeGeo& g, const Proxy& mesh) {
    if (mesh.meshEmpty || !mesh.object) return false;
    struct Hit : btCollisionWorld::ContactResultCallback {
        bool hit = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            if (cp.getDistance() < 0) hit = true;
            return 0;
        }
    } cb;
    const btTransform pose(BasisOf(g), ToBt(g.center));
    auto test = [&](btCollisionShape& shape) {
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        probe.setWorldTransform(pose);
        bt->contactPairTest(&probe, mesh.object.get(), cb);
    };
    switch (g.kind) {
    case ShapeKind::Sphere: {
        btSphereShape s(std::max(g.radius, 1e-4f));
        test(s);
        break;
    }
    case ShapeKind::Capsule: {
        btCapsuleShape s(std::max(g.radius, 1e-4f), 2 * g.segHalf);
        test(s);
        break;
    }
    case ShapeKind::Box: {
        btBoxShape s(ToBt(glm::max(g.half, Vec3(1e-4f))));
        test(s);
        break;
    }
    case ShapeKind::Mesh:
        break;
    }
    return cb.hit;
}

namespace {
// How much the float arithmetic of a test may be off, for shapes around these centres: a kept
// answer is trusted only for motions that stay this far inside the measured gap.
float Tolerance(const physics::ShapeGeo& a, const physics::ShapeGeo& b) {
    const auto size = [](const physics::ShapeGeo& g) {
        return std::max({std::abs(g.center.x), std::abs(g.center.y), std::abs(g.center.z)}) + g.radius +
               g.segHalf;
    };
    return 1e-3f + 4e-6f * (size(a) + size(b));
}
} // namespace

void Impl::QueryPart(PairPart& part, size_t first, size_t last) {
    part.raw.clear();
    part.runs.clear();
    part.meshChecks.clear();
    const uint32_t* settledOf = settledSerial.data();
    const double* odo = odometer.data();
    for (size_t k = first; k < last; ++k) {
        const TriggerQuery& tq = queries[k];
        // A settled trigger's query names its serial (its list may be empty, even null); one that
        // left its grown box, or is gone, is skipped.
        const bool settledQuery = tq.serial != 0;
        if (settledQuery && settledOf[tq.slot] != tq.serial) continue;
        // The next settled trigger's kept answers are asked for while this one is tested.
        if (k + 1 < last && queries[k + 1].known)
            for (uint32_t h = 0, e = std::min<uint32_t>(queries[k + 1].count, 16); h < e; h += 2)
                __builtin_prefetch(queries[k + 1].known + h);
        const physics::IndexItem& item = *tq.item;
        const uint32_t slot = item.id;
        const physics::IndexPayload& q = item.data;
        const Bounds qb{{item.minX, item.minY, item.minZ}, {item.maxX, item.maxY, item.maxZ}};
        const size_t start = part.raw.size();
        const bool qMesh = q.geo.kind == ShapeKind::Mesh;
        const uint16_t qStatic = q.flags & kItemStatic;
        const uint32_t mask = matrix[q.layer];
        size_t n = 0, keptSettled = 0;
        uint32_t meshes = 0;
        // Loose candidates by box; for a loose trigger, the settled ones by their grown boxes
        // too, which must still be settled and meet the box (kept without a branch).
        size_t cands = 0, settledN = 0;
        if (!settledQuery) {
            if (!tq.fromStatic) cands = staticIndex.Collect(qb, mask, part.candidates, cands);
            cands = codeIndex.Collect(qb, mask, part.candidates, cands);
            cands = bodyIndex.Collect(qb, mask, part.candidates, cands);
            settledN = cands;
        }
        cands = looseIndex.Collect(qb, mask, part.candidates, cands);
        physics::SizeGrowing(part.near, cands);
        const physics::IndexItem** near = part.near.data();
        size_t m = 0;
        for (size_t h = 0; h < settledN; ++h) {
            const physics::IndexItem* it = part.candidates[h];
            near[m] = it;
            m += size_t((settledOf[it->id] == it->data.serial) & physics::SpatialIndex::Meets(*it, qb));
        }
        for (size_t h = settledN; h < cands; ++h) near[m++] = part.candidates[h];
        physics::SizeGrowing(part.keys, m + tq.count);
        uint64_t* keys = part.keys.data();
        if (settledQuery) {
            // A settled trigger's own candidates, found at the settling with the tests that hold
            // while both stay settled. Each answer is kept with the gap its test measured: until
            // the two shapes have moved that far in all, it cannot have turned, and the
            // candidate's item is not read.
            const double qMoved = odo[slot];
            for (uint32_t h = 0; h < tq.count; ++h) {
                Candidate& e = tq.known[h];
                if (settledOf[e.slot] != e.serial) continue;
                const double moved = qMoved + odo[e.slot];
                bool hit = e.overlap;
                if (!(moved < e.until)) {
                    const physics::IndexItem* it = tq.list[h];
                    const physics::ShapeGeo& c = it->data.geo;
                    float gap = -1;
                    const bool boxes = physics::SpatialIndex::Meets(*it, qb);
                    if (qMesh | (c.kind == ShapeKind::Mesh)) {
                        hit = boxes;
                        meshes += hit; // tested after the split, every step
                    } else {
                        // The shapes' gap, not the boxes': apart, it is the larger one. Overlapping
                        // shapes whose boxes do not meet (by rounding) are tested again.
                        const bool shapes = physics::OverlapGap(q.geo, c, gap);
                        hit = shapes & boxes;
                        if (shapes & !boxes) gap = -1;
                    }
                    const float margin = gap - Tolerance(q.geo, c);
                    e.overlap = hit;
                    e.until = margin > 0 ? moved + double(margin) : -1.0;
                }
                keys[n] = (uint64_t(e.serial) << 32) | e.slot;
                n += hit;
            }
            keptSettled = n;
        }
        // The rest (already by box) get the exact test. Room for every one, kept or not: most
        // are, and a kept one costs no branch. The querying side is the same for all, so a
        // pair is the other's serial and slot, sorted as one number.
        for (size_t h = 0; h < m; ++h) {
            const physics::IndexItem* it = near[h];
            const physics::IndexPayload& c = it->data;
            // Not itself, not its own object, a trigger pair only from the lower serial, and
            // never two static ones.
            bool keep = (it->id != slot) & (c.owner != q.owner) &
                        (!(c.flags & kItemTrigger) | (c.serial >= q.serial)) & !(qStatic & c.flags);
            if (qMesh | (c.geo.kind == ShapeKind::Mesh)) {
                // Bullet's narrow phase is not for worker threads: tested after the split.
                meshes += keep;
            } else {
                keep &= physics::Overlap(q.geo, c.geo);
            }
            keys[n] = (uint64_t(c.serial) << 32) | it->id;
            n += keep;
        }
        // A settled trigger's list is by serial, so its pairs come sorted unless loose ones
        // joined them.
        if (!settledQuery || keptSettled != n) SortKeys(keys, keys + n);
        physics::ReserveGrowing(part.raw, start + n);
        part.raw.resize(start + n);
        Pair* out = part.raw.data() + start;
        for (size_t r = 0; r < n; ++r)
            out[r] = {(uint64_t(q.serial) << 32) | (keys[r] >> 32), slot, uint32_t(keys[r])};
        const size_t count = part.raw.size() - start;
        if (!count) continue;
        part.runs.push_back({rankOf[slot], uint32_t(start), uint32_t(count)});
        if (meshes)
            for (size_t r = start; r < part.raw.size(); ++r)
                if (qMesh || proxies[part.raw[r].b].geo.kind == ShapeKind::Mesh) part.meshChecks.push_back(r);
    }
}

void Impl::FindPairs() {
    // Triggers query in the order the indexes hold them, which is by place: neighbours share
    // the cells they read. The queries are cut in equal parts for the workers; each query's
    // pairs (one run, by key) then go to the place of the querying trigger's rank, which is by
    // serial, for the diff against the previous tick. So `cur` is the same however it was cut.
    rankOf.resize(proxies.size());
    uint32_t ranks = 0;
    for (const TriggerRef& t : triggers)
        if (Valid(t.slot, t.serial)) rankOf[t.slot] = ranks++;
    liveTriggers = int(ranks);
    queries.resize(settledQueryCount);
    physics::ReserveGrowing(queries, settledQueryCount + looseIndex.size());
    for (const physics::IndexItem& item : looseIndex.items())
        if (item.data.flags & kItemTrigger)
            queries.push_back({&item, (item.data.flags & kItemStatic) != 0, nullptr, nullptr, 0, item.id, 0});
    // Small scenes stay on the calling thread: handing out the work would cost more than it
    // saves. Otherwise a few parts per thread, so that one held-up thread delays little; at a
    // thousand units, four a thread took 10 % less than two.
    constexpr size_t kQueriesPerPart = 64;
    const size_t parts = WideStep() ? workers.PartsFor(queries.size() / kQueriesPerPart) : 1;
    if (pairParts.size() < parts) pairParts.resize(parts);
    workers.Run(int(parts), [&](int k) {
        QueryPart(pairParts[size_t(k)], queries.size() * size_t(k) / parts,
                  queries.size() * size_t(k + 1) / parts);
    });
    // Mesh candidates get their exact test here, on this thread; a part that lost any is
    // compacted.
    for (size_t k = 0; k < parts; ++k) {
        PairPart& part = pairParts[k];
        if (part.meshChecks.empty()) continue;
        constexpr uint32_t kDropped = ~0u;
        bool dropped = false;
        for (size_t r : part.meshChecks) {
            Pair& p = part.raw[r];
            if (!Exact(p.a, proxies[p.a].geo, p.b, proxies[p.b].geo)) {
                p.a = kDropped;
                dropped = true;
            }
        }
        if (!dropped) continue;
        uint32_t to = 0;
        size_t kept = 0;
        for (PairRun& run : part.runs) {
            const uint32_t begin = to;
            for (uint32_t r = run.begin; r < run.begin + run.count; ++r)
                if (part.raw[r].a != kDropped) part.raw[to++] = part.raw[r];
            if (to > begin) part.runs[kept++] = {run.rank, begin, to - begin};
        }
        part.runs.resize(kept);
        part.raw.resize(to);
    }
    physics::ReserveGrowing(rankCount, size_t(ranks) + 1);
    rankCount.assign(size_t(ranks) + 1, 0);
    for (size_t k = 0; k < parts; ++k)
        for (const PairRun& run : pairParts[k].runs) rankCount[run.rank + 1] = run.count;
    for (uint32_t r = 0; r < ranks; ++r) rankCount[r + 1] += rankCount[r];
    physics::ReserveGrowing(cur, rankCount[ranks]);
    cur.resize(rankCount[ranks]);
    const auto copyPart = [&](int k) {
        const PairPart& part = pairParts[size_t(k)];
        for (const PairRun& run : part.runs)
            std::copy_n(part.raw.data() + run.begin, run.count, cur.data() + rankCount[run.rank]);
    };
    // Copying is cheap: worth the workers only for many pairs.
    if (rankCount[ranks] >= 32768)
        workers.Run(int(parts), copyPart);
    else
        for (size_t k = 0; k < parts; ++k) copyPart(int(k));
}

} // namespace strat

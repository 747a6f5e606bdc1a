#pragma once
// The road drawn on the ground from region to region: red over the one stretch that leads to the
// region to take next, green over two stretches once a region's waves are beaten. Its texture
// scrolls along the line.
//
// Stretches are indices into endPointsRegions: region i's stretch of `path` begins at
// endPointsRegions[i], and the values fall as i grows, so a line from region s to region r runs
// over path points endPointsRegions[r] .. endPointsRegions[s] - 1. A call whose indices fall
// outside the lists (or the path) changes nothing; the content check names the field that asks
// for it.
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "game/level/IRoadLine.h"

#include <string>
#include <vector>

namespace strat {

class LineRenderer;
class MovePath;

class RoadLine : public Component, public IRoadLine {
public:
    Ref<MovePath> path;
    Ref<LineRenderer> lRenderer;
    float offsetDelta = 1; // texture scroll, texture lengths per second
    Material greenMaterial;
    Material redMaterial;
    std::vector<int> endPointsRegions;
    std::vector<float> materialTilingForRegions; // by region index - 1
    bool green = false;
    int regionIndex = 0;

    void SetRedLine(int index);
    void SetGreenLine(int index) override;
    void SetLine(int regionIdx, int startIndex);

    // Why a line from region `startIndex` to `regionIdx` cannot be drawn; empty when it can.
    std::string LineFault(int regionIdx, int startIndex) const;
    // The same for what SetRedLine / SetGreenLine would draw for `index`.
    std::string RedFault(int index) const { return LineFault(index, index - 1); }
    std::string GreenFault(int index) const { return LineFault(index, index - 2); }

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;

private:
    Routine Scroll();
    RoutineId scroll_ = 0;
    bool set_ = false; // a region already chose the line: the start's default must not replace it
};

} // namespace strat

#pragma once
// Navigation: a tiled navigation mesh baked from the scene's NavGeometry when a scene loads,
// carved at run time by NavObstacle components, and walked by NavAgent components.
//
// Scene settings, all optional (defaults shown):
//   "settings": { "navigation": { "agentRadius": 0.5, "agentHeight": 2, "agentClimb": 0.4,
//                                 "agentMaxSlope": 45, "cellSize": 0.3, "cellHeight": 0.1,
//                                 "tileSize": 48 } }
// agentRadius, agentHeight and agentClimb (highest step walked up) are world units; agentMaxSlope
// is in degrees. cellSize and cellHeight are the voxel the mesh is measured in (finer: a closer
// mesh and a slower bake); tileSize is cells per tile side (obstacle changes rebuild whole tiles).
// An unknown key or a bad value is reported with the scene's name and the default is used.
//
// The frame: in OnUpdate, obstacle changes are sent to the tile cache and the touched tiles are
// rebuilt (a bounded number per frame), queued path searches run, then every agent steers, avoids
// its neighbours and moves. Nothing is allocated there once the lists have grown.
#include "engine/core/Reflect.h"
#include "engine/core/World.h"

#include <memory>
#include <string>
#include <vector>

namespace strat {

class NavAgent;
class NavObstacle;
namespace nav {
struct Core;
}

struct NavSettings {
    float agentRadius = 0.5f;
    float agentHeight = 2;
    float agentClimb = 0.4f;
    float agentMaxSlope = 45;
    float cellSize = 0.3f;
    float cellHeight = 0.1f;
    int tileSize = 48;

    // Reads the "navigation" object of a scene's settings over these values; each fault is
    // appended as "navigation.<key>: <what is wrong>" and leaves that value as it was.
    void Read(const Json& navigation, std::vector<std::string>& faults);
};

struct NavBakeStats {
    int tilesX = 0, tilesZ = 0;
    int layers = 0; // mesh tiles (a tile holds a layer per floor above another)
    int polygons = 0;
    double milliseconds = 0;
};

class NavMeshSystem : public WorldSystem {
public:
    NavMeshSystem();
    ~NavMeshSystem() override;
    NavMeshSystem(const NavMeshSystem&) = delete;
    NavMeshSystem& operator=(const NavMeshSystem&) = delete;

    void OnSceneLoaded(int scene) override;
    void OnUpdate(float dt) override;

    // Bakes the mesh from the live NavGeometry of the loaded objects: with the active scene's
    // settings, or the given ones (scenes built in code). Live obstacles are carved into it and
    // live agents placed on it (their paths are dropped). False, with no mesh, when no walkable
    // geometry exists.
    bool Bake();
    bool Bake(const NavSettings& settings);
    void Clear();
    bool hasMesh() const;
    const NavSettings& settings() const { return settings_; }
    const NavBakeStats& lastBake() const { return stats_; }
    // No obstacle change is waiting to be carved.
    bool upToDate() const;

    // The mesh point nearest p within maxDistance (straight-line), over all areas.
    bool SamplePosition(Vec3 p, float maxDistance, Vec3& hit) const;
    // The corners of the shortest path from the mesh point nearest `from` to the one nearest `to`,
    // both ends included. False when no path reaches `to`: the corners then lead as close as the
    // mesh allows, or are empty when either end is off the mesh.
    bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;

    int liveAgents() const { return int(agents_.size()); }
    // Path searches per frame (asked for in the frame's ticks or queued before); requests beyond
    // them wait for the next frame's update.
    static constexpr int kPathSearchesPerFrame = 32;

private:
    friend class NavAgent;
    friend class NavObstacle;

    // Agents and obstacles (NavAgent.cpp, NavObstacle.cpp).
    void Register(NavAgent& a);
    void Unregister(NavAgent& a);
    void Register(NavObstacle& o);
    void Unregister(NavObstacle& o);
    bool Place(NavAgent& a, Vec3 at);
    void FollowObject(NavAgent& a);
    bool RequestPath(NavAgent& a, Vec3 target);
    bool SearchPath(NavAgent& a);
    void Enqueue(NavAgent& a);
    void RefreshBudget();
    void ProcessPathQueue();
    void DropFromQueue(NavAgent& a);
    void FindNeighbours(int index, float range);
    void AfterMeshChange();
    void StepAgents(float dt);
    void WriteBack(NavAgent& a, float dt);
    bool UpdateObstacles(bool drain);
    void SyncObstacleShapes();

    NavSettings settings_;
    NavBakeStats stats_;
    std::unique_ptr<nav::Core> core_;
    std::vector<NavAgent*> agents_;
    std::vector<NavObstacle*> obstacles_;
    std::vector<NavAgent*> pathQueue_;
    std::vector<uint32_t> removals_;         // obstacle refs to lift from the tile cache
    uint32_t meshEpoch_ = 0;                 // bumps on every bake
    int pathBudget_ = kPathSearchesPerFrame; // searches left in frame budgetFrame_
    int64_t budgetFrame_ = -1;
};

} // namespace strat

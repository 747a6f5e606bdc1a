#pragma once
// The level's store of named resources (fed by DroppedResources pick-ups). A resource's number
// is its index in ResourcesDescriptors; ResourcesInPosession holds the stock at the same index.
//
// Every index is checked, a negative count is refused, and a deduction that cannot be paid
// leaves the stock as it was: a failed purchase costs nothing.
#include "engine/core/Component.h"

#include <string>
#include <string_view>
#include <vector>

namespace strat {

class PlayerResourcesManager : public Component {
public:
    struct ResourceDescriptor {
        std::string stringID; // the id pick-ups use
        std::string Name;
        std::string TrueName;
        std::string Icon; // texture name
        bool Displayable = false;
        void Reflect(Reflector& r) {
            r("stringID", stringID)("Name", Name)("TrueName", TrueName)("Icon", Icon)("Displayable",
                                                                                      Displayable);
        }
    };

    std::vector<ResourceDescriptor> ResourcesDescriptors;
    std::vector<int> ResourcesInPosession;

    // The one live manager of the current world (or of the given one); null without one.
    static PlayerResourcesManager* Instance();
    static PlayerResourcesManager* Instance(World& world);

    void InitRes();
    int IdFromString(std::string_view id) const;
    void AddRes(std::string_view id, int count);
    void AddRes(int id, int count);
    int GetRes(int id) const;
    int GetRes(std::string_view id) const;
    bool DeductRes(int id, int count);
    bool DeductRes(std::string_view id, int count);

    void Reflect(Reflector& r) override;

private:
    bool Known(int id) const { return id >= 0 && static_cast<size_t>(id) < ResourcesDescriptors.size(); }
    // The stock entry of a known id, grown to the descriptors when it is shorter (never InitRes'd).
    int& Stock(int id);
};

// Kept in content as a plain record (no operation uses it).
struct ResourceDropChanceDescriptor {
    std::string ResID;
    struct IntRange {
        int Min = 0;
        int Max = 0;
        void Reflect(Reflector& r) { r("Min", Min)("Max", Max); }
    };
    IntRange MinMaxDrop;
    float Chance = 0;
    Ref<SceneObject> ResTemplate;
    void Reflect(Reflector& r) {
        r("ResID", ResID)("MinMaxDrop", MinMaxDrop)("Chance", Chance)("ResTemplate", ResTemplate);
    }
};

} // namespace strat

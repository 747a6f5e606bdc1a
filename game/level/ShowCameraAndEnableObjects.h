#pragma once
// The camera fly-over that shows the next objective before a region's fight: the level camera
// follows a stand-in target that flies from the character to LookTarget (objects shown on
// arrival), holds there a second, flies back for a second, hands the camera back to the
// character (more objects shown) and starts the region.
//
// state: 0 flying out, 1 holding, 2 flying back, 3 done.
#include "engine/core/World.h"

#include <vector>

namespace strat {

class CameraRig;
class Region;

class ShowCameraAndEnableObjects : public Component {
public:
    Ref<SceneObject> LookTarget;
    Ref<CameraRig> ViewCamera;
    Ref<SceneObject> CamTarget; // followed during the fly-over
    std::vector<Ref<SceneObject>> EnableAtFocus;
    std::vector<Ref<SceneObject>> EnableAfterCam;
    float _tmr = 0;
    int state = 0;
    Ref<Region> MyRegion; // may be empty

    void Reflect(Reflector& r) override;
    void CheckContent(std::vector<FieldFault>& faults) const override;
    void OnStart() override;
    void OnTick() override;

protected:
    // The fight begins once the camera is back.
    virtual void StartMyRegion();

private:
    void Aim(SceneObject* target);
    bool PlayerPosition(Vec3& out) const;
};

} // namespace strat

#pragma once
// The virtual camera: a rig that follows a target at an offset, optionally aims at another, and
// carries the lens (field of view, orthographic size). In the late update of every frame the
// live rig of highest Priority moves its own object and the main camera to its pose and sets the
// camera's lens; a change of rig blends over the new rig's BlendTime.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace strat {

class CameraRig final : public Component {
public:
    Ref<SceneObject> Follow;      // may be empty: the rig stays where its object is
    Ref<SceneObject> LookAt;      // may be empty: the rig keeps its object's rotation
    Vec3 FollowOffset{0, 12, -9}; // world units from Follow's position
    float FieldOfView = 60;       // degrees, written to the main camera
    float OrthographicSize = 5;   // written to the main camera
    float Damping = 0;            // seconds to catch up with Follow; 0 is rigid
    int Priority = 10;            // the highest live rig drives the camera
    float BlendTime = 1;          // seconds to blend in when this rig takes over

    void Reflect(Reflector& r) override {
        r("Follow", Follow)("LookAt", LookAt)("FollowOffset", FollowOffset)("FieldOfView", FieldOfView);
        r("OrthographicSize", OrthographicSize)("Damping", Damping)("Priority", Priority)("BlendTime",
                                                                                          BlendTime);
    }

    // Jumps to the target pose on the next update, skipping damping (after a teleport).
    void Snap() { snap_ = true; }

    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    int listIndex_ = -1;
    uint64_t enableSerial_ = 0;
    bool snap_ = true;
    Vec3 velocity_{0};
};

} // namespace strat

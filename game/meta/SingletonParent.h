#pragma once
// Base of the persistent singletons (the game manager and the scene loader).
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace strat {

class SingletonParent : public Component {
protected:
    // Returns the instance to keep: this object when there is none yet; otherwise the existing
    // one, with an error line naming its type. A second object is not destroyed.
    template <class T>
    T* _Awake(T* instance) {
        if (!instance) return static_cast<T*>(this);
        log::Error("Попытка повторного создания синглтона - {}", instance->typeName());
        return instance;
    }
};

} // namespace strat

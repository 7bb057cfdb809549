/*
 * Listeners enter and leave a registry, and the free list is built from it and the platform's
 * touches. Both update and free_touches go through refresh, so the first call in a frame does the
 * work and later ones return early. A finger claimed after that build is filtered out from the
 * next frame on.
 */
#include "Scripts/Touch_Observer_CS.h"

#include <algorithm>

#include "Scripts/Touch_Event_Listener_CS.h"
#include "engine/core/world.h"

void Touch_Observer_CS::awake() {
    instance = this;
}

void Touch_Observer_CS::on_destroy() {
    // Another observer may have taken over instance in its own awake; that one must stay
    // registered.
    if (instance.get() == this)
        instance = nullptr;
}

void Touch_Observer_CS::update() {
    refresh();
}

const std::vector<eng::Touch>& Touch_Observer_CS::free_touches() {
    refresh();
    return freeTouchList;
}

void Touch_Observer_CS::refresh() {
    const uint64_t frame = world().time().frame_count();
    // builtFrame starts at UINT64_MAX, so frame 0 counts as not built yet.
    if (frame == builtFrame)
        return;
    builtFrame = frame;
    freeTouchList.clear();
    for (const eng::Touch& touch : world().input().touches())
        Get_Free_Touch(touch);
}

void Touch_Observer_CS::Get_Free_Touch(const eng::Touch& touch) {
    for (const eng::Ref<Touch_Event_Listener_CS>& ref : listenerScripts) {
        const Touch_Event_Listener_CS* listener = ref.get();
        if (listener && listener->fingerID == touch.fingerId)
            return;
    }
    freeTouchList.push_back(touch);
}

void Touch_Observer_CS::Add_Listener_Script(Touch_Event_Listener_CS* listener) {
    listenerScripts.emplace_back(listener);
}

void Touch_Observer_CS::Remove_Listener_Script(Touch_Event_Listener_CS* listener) {
    const auto it = std::find(listenerScripts.begin(), listenerScripts.end(),
                              eng::Ref<Touch_Event_Listener_CS>(listener));
    if (it != listenerScripts.end())
        listenerScripts.erase(it);
}

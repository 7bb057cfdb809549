#pragma once
// A breakable scene object: when something solid enters its trigger volume it shatters,
// after a short delay, into its broken version, which lives for a while.

#include "engine/core/component.h"
#include "engine/io/content.h"

class Break_Object_CS : public eng::Component {
public:
    void start() override;
    void on_trigger_enter(eng::Collider& other) override;

    template <class D>
    static void describe(D& d) {
        d.field("brokenPrefab", &Break_Object_CS::brokenPrefab);
        d.field("lagTime", &Break_Object_CS::lagTime);
        d.field("lifeTime", &Break_Object_CS::lifeTime);
    }

private:
    eng::Routine Broken();

    const eng::Template* brokenPrefab = nullptr;
    float lagTime = 0.2f;
    float lifeTime = 2.0f;
    eng::GameObject* thisTransform = nullptr;
    bool isLiving = true;
};

#include "Scripts/Debris_ID_CS.h"

#include "Scripts/Debris_Manager_CS.h"

void Debris_ID_CS::awake() {
    if (Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get())
        registry->Note_Arriving(this);
}

void Debris_ID_CS::Initialize() {
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    if (!registry || registered)
        return;
    registered = true;
    registry->Receive_ID_Script(this, isSatellite);
}

void Debris_ID_CS::Destroyed() {
    Debris_Manager_CS* registry = Debris_Manager_CS::Instance.get();
    // Once only: a body that ends twice (or never registered) must not skew the counts.
    if (!registry || !registered)
        return;
    registered = false;
    registry->Remove_ID(this, isSatellite);
}

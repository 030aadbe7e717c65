// The program's one DoorState instance.
#include "state/door_state.h"

DoorState door;

void ResetDoorState() {
    door = DoorState{};
}

// The program's one DoorState instance.
#include "kit/door_state.h"

DoorState door;

void ResetDoorState() {
    door = DoorState{};
}

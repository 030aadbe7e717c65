// The prompt with an input field: two coloured prompts, a bright-white field in ANSI mode
// (typing starts inside it) or " ? ", then DoorInput.
#include "engine/field_prompt.h"

#include <algorithm>
#include <string>

#include "engine/input.h"
#include "engine/output.h"
#include "state/door_state.h"
#include "state/pc_colour.h"

// The prompts, the field (typing starts inside it in ANSI mode), then the input itself.
void PromptWithField(std::string_view firstPrompt, std::string_view secondPrompt, int secondColour,
                     int maxLength, int firstColour) {
    DoorPrint(firstPrompt, 0, 0, firstColour);
    DoorPrint(secondPrompt, 0, 0, secondColour);
    if (door.graphicsMode == 1) {
        const size_t width = static_cast<size_t>(std::max(maxLength, 0));
        DoorPrint(" (" + std::string(width, ' ') + ")", 0, 0, kWhite);
        std::string back;
        for (size_t k = 0; k < width + 1; ++k) back += "\x1b[1D";
        DoorPrint(back, 0, 0, kLightCyan);
    } else {
        DoorPrint(" ? ", 0, 0, kWhite);
    }
    DoorInput("", 0, maxLength, kWhite);
}

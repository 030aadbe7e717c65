// The prompt with an input field: two prompts, then a marked field for the caller's answer.
#pragma once

#include <string_view>

// Two prompts, a bright-white input field (ANSI) or " ? ", then DoorInput of at most
// maxLength characters into inputText.
void PromptWithField(std::string_view firstPrompt, std::string_view secondPrompt, int secondColour,
                     int maxLength, int firstColour);

// The status line. (Drawn in full by the console module once it lands; until then nothing.)
#include "kit/status_line.h"

void DrawStatusLine() {}

// DORINFOx.DEF written back: 12 lines each in its own line end, most as the file had them; the
// city, security level and minutes left from the visit. Lines after the 12th are not kept.
#include "setup/dropfiles/drop_file_lines.h"
#include "setup/dropfiles/drop_file_rewrite.h"
#include "state/door_state.h"

std::string RewriteDorInfo(std::string_view old, int minutesLeft) {
    DropFileLines file(old);
    double value6 = file.Number(6);
    double graphics = file.Number(10);

    std::string out;
    for (int n = 1; n <= 5; ++n) out += TextLine(file.Line(n));
    out += NumberLine(value6);
    out += TextLine(file.Line(7));
    out += TextLine(file.Line(8));
    out += FieldLine(door.city);
    out += NumberLine(graphics);
    out += NumberLine(door.securityLevel);
    out += NumberLine(minutesLeft);
    return WithLineEndsOf(out, old);
}

// A list of lines to the caller: each text coded or centred in plain print, a new line after
// it, until a space, Ctrl-K or Ctrl-X from either keyboard stops it.
#include "engine/line_list.h"

#include <algorithm>

#include "engine/cursor_position.h"
#include "engine/input.h"
#include "engine/output.h"
#include "engine/print_styles.h"
#include "setup/setup.h"

namespace {

// Polls both keyboards once; true when either gave a key that stops a line list.
bool StopKeyPressed() {
    std::string local;
    LocalKeyPressed(local);
    const std::string remote = ReadRemoteKey();
    for (const std::string& key : {local, remote}) {
        if (key == " " || key == "\x0b" || key == "\x18") return true;
    }
    return false;
}

}  // namespace

// Each text on its own line; when centred, the padding is written with the text itself.
void ShowLines(std::span<const std::string> texts, int centre, int count) {
    const size_t shown = std::min(static_cast<size_t>(std::max(count, 0)), texts.size());
    for (size_t i = 0; i < shown; ++i) {
        if (centre == 1) {
            CentreNext(texts[i]);
            PrintPlain(texts[i], 0);
        } else {
            WriteCoded(texts[i]);
        }
        if (StopKeyPressed()) return;
        LineFeeds(1);
    }
}

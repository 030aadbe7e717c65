// The end of a visit as the engine asks for it: the set-up's close-down, held by pointer.
#include "engine/visit_end.h"

#include <cstdlib>

namespace {

VisitEnd installed = nullptr;

}  // namespace

void SetVisitEnd(VisitEnd end) {
    installed = end;
}

void EndVisit() {
    if (installed) installed();
    std::exit(0);
}

// The sysop's extended keys. (Until the console module lands, extended keys do nothing.)
#include "kit/sysop_keys.h"

void SysopKey(std::string_view, int64_t&) {}

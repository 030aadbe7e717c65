// The database download. (Until the download module lands: nothing happens.)
#include "door/download.h"

void DownloadDatabase() {}

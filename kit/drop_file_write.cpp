// The drop-file write-back. (Until the drop-file module lands: nothing is written.)
#include "kit/drop_file_write.h"

void WriteDropFileBack() {}

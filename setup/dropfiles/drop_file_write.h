// The drop-file write-back of close-down: the changed caller values into the BBS drop file, in
// that file's own format.
#pragma once

// Writes the drop file of door.dropFileKind back; local mode touches nothing.
void WriteDropFileBack();

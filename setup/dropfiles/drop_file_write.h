// The drop-file write-back of close-down: the changed caller values into the BBS drop file, in
// that file's own format.
#pragma once

#include "platform/files/file_replace.h"

// Which file the drop file was when it was read at start-up: the write-back writes that file
// only, by its name itself, never through a symbolic link.
void NoteDropFileRead(const FileIdentity& read);

// Writes the drop file of door.dropFileKind back; local mode touches nothing.
void WriteDropFileBack();

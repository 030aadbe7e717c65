// The node directory of a MULTINODE visit: the files this node writes beside the shared ones
// (the download's work files, the screen-save file) go into a directory of its own, so that
// nodes inside the door at once never write the same file.
#pragma once

#include <string>

// Makes this visit's node directory (NODE<n>.xxxxxx in the door directory), removed again with
// its files when the program ends; without it the caller is told and the visit ends.
void OpenNodeDirectory();
// The name of a work file: inside the node directory under MULTINODE, else the name itself.
std::string NodeFile(const std::string& name);

// File names as the door gives them (upper case, no path, relative to the working directory).
// A name ending in a dot stands for the same name without the dot: "WELCOMEG." is WELCOMEG.
#pragma once

#include <string>
#include <string_view>

// The name as the file system knows it (one trailing dot dropped; "." and ".." kept).
std::string FileSystemName(std::string_view name);
// True when something of that name exists (directories too); false only when the name or a
// folder on its path is missing (ENOENT, ENOTDIR).
bool FileExists(std::string_view name);
// True when the name is a directory.
bool PathIsDirectory(std::string_view name);
// True when the name is a regular file (a symbolic link followed): no FIFO, device or folder.
bool PathIsRegularFile(std::string_view name);
// Removes the file of that name when there is one (a directory stays).
void FileRemoveIfThere(std::string_view name);
// True when both paths (as given, links followed) name one existing file.
bool PathsNameOneFile(const std::string& a, const std::string& b);

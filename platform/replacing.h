#pragma once

#include <string>

#include "platform/file.h"

// Helpers for an operation that puts a new file in the place of an old one.
namespace platform {

// Removes the file at path, when there is one, so that a new file can take its name
// later. Refuses what creating a file at path would refuse, with the same text:
// "Cannot create file "<path>". <reason>" for a read-only file ("Access denied"), a
// file that another open holds locked ("The file is in use by another program"), a
// directory, or a removal that the system refuses. A missing file is not an error.
void removeForReplacement(const std::string& path);

// The permission bits (07777) of an open file. Raises "Cannot read file ...".
unsigned permissionBits(const File& file);

}  // namespace platform

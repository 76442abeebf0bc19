// Whether a program may create files in a folder, found by creating one: the only answer
// that takes every kind of right into account.
#pragma once

#include <QString>

namespace vex::common {

// Creates and removes a file of a fresh unique name in `folder`, so that no file of the user
// is ever overwritten or deleted. False when the folder is missing or refuses the file.
bool folderAcceptsNewFile(const QString& folder);

} // namespace vex::common

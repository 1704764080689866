// The program's own resources (images, the number-location table), compiled
// into the program by tarvo_embed (cmake/Embed.cmake). Stands in for
// FindResource/LoadResource/LockResource/SizeofResource on the executable's
// resource section: a resource is named by a type word ("PNG", "DAT") and an id.
#pragma once

#include <cstddef>

// Finds the resource (type, id) linked into this program. On success sets
// *data to its bytes (valid for the life of the process, never freed) and
// *size to its length in bytes, and returns true; else returns false and
// leaves both alone. Type words match without regard to ASCII case.
bool FindResource(const char* type, int id, const unsigned char** data, size_t* size);

// The program's icon: an "ICON" resource (the picture the tray shows while
// signed in), given to the windows that carry the program's icon.
inline constexpr int kProgramIconId = 130;

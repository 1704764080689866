// Where a dialled number belongs: the province and city of a Chinese mobile
// or fixed-line number, or the country of an international one, from
// position.dat in the data folder. Loaded at start-up, released at shutdown;
// lookups may run on any thread.
#pragma once

#include <string>

enum ZQLocationResult {
    kLocationLoaded = 0,
    kLocationNoFile = 1,      // no path, or the file is not there
    kLocationCannotOpen = 2,  // the file cannot be read, or is no sound table (tables stay empty)
    kLocationNoMemory = 4,    // out of memory (tables released)
};

// Loads the table of a position.dat (GBK path), replacing what was loaded.
int zqlocation_init(const char* path);
void zqlocation_uninit();
// The location of a number as typed (GBK name), or the empty text.
std::string zqlocation_lookup(const char* number);

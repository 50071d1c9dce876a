// The names of keys in the script language and in recordings ("Enter", "F1", "A", ...).
#pragma once
#include <cstdint>

#include "machine/seam.h"

// Looks a key name up; 0 if unknown.
uint16_t KeyByName(const char* name);
// The name of a key, or nullptr when it has none.
const char* NameOfKey(uint16_t key);

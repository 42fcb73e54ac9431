#pragma once

#include <cstddef>

// Writes all iSize bytes to the descriptor, going on after interrupted and partial writes.
bool WriteAll(int iFd, const void *iData, size_t iSize);

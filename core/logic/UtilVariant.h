#pragma once

// The Empty/Null convention of variants lives in the COM layer, below the core, so that the
// add-in, the host and the core share one.
#include "platform/com/ComVariant.h"

#pragma once

// VarIsNothing (true exactly for an object reference of dispatch type that refers to nothing)
// is the COM layer's, defined once there with the other variant helpers.
#include "platform/com/ComVariant.h"

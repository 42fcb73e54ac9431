#pragma once

// The modal seam lives in platform/widgets, so that the platform's own windows reach it too.
#include "platform/widgets/UtilModal.h"

#include "core/forms/UtilGlobals.h"

int AskDialogResult = 0;
QString SkinName;

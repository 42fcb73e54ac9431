/*
 * Defines two program-wide globals; LoadSkin stores the chosen word in SkinName.
 */
#include "core/UtilGlobals.h"

int AskDialogResult = 0;
QString SkinName;

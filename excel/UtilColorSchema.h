#pragma once

#include <QString>

// The skin word for the host's colour scheme number: 3 "Black", 4 "White", 5 and 6 "Gray",
// any other "Colorful".
QString ColorSchemaToSkinName(int iColorScheme);

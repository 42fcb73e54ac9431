#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>

// The light and the dark variant of the icon theme whose pictures the build puts into the
// resources (see ThemeImages.cmake).
inline constexpr const char *LightIconTheme = "breeze";
inline constexpr const char *DarkIconTheme = "breeze-dark";

// The theme draws in #232629 (light) or #eff0f1 (dark) with the accent #3daee9; our variants
// draw in #333333 with #0078D4 and in white with #71AFE5.
QByteArray RecolourSvg(QByteArray iSvg, bool iDark);

// An SVG picture, drawn at whatever size is asked; drawn pixmaps are kept per size and mode.
// Null for empty data.
QIcon SvgIcon(QByteArray iSvg);

// Where the resources hold the theme picture iName drawn for a list of iSize pixels.
QString ThemeImagePath(const QString &iName, int iSize, bool iDark);

// A picture of the resources: a theme name (recoloured to our inks) or the path of one of our
// own pictures (starting with ":", drawn as it is). Null when the resources do not hold it; the
// system's icon folders are never read.
QIcon LoadPicture(const QString &iName, int iSize, bool iDark);

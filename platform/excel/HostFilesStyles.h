#pragma once

// What the workbook writer and reader share of the file's styles: border styles, colours.
// Internal to platform/excel.

#include "platform/excel/ExcelTypes.h"

#include <QLatin1StringView>

constexpr int xlHairline = 1;
constexpr int xlMedium = -4138;
constexpr int xlThick = 4;
constexpr int xlDash = -4115;
constexpr int xlDot = -4118;
constexpr int xlDouble = -4119;
constexpr int xlDashDot = 4;
constexpr int xlDashDotDot = 5;
constexpr int xlSlantDashDot = 13;

// One border style of the file with the line style and weight it stands for; the style
// number is libxlsxwriter's (LXW_BORDER_...). Double and slanted lines have one weight in a
// file; they come back thin, as the model makes them.
struct TFileBorderStyle
{
    const char *Name;
    int Style;
    int LineStyle;
    int Weight;
};

inline constexpr TFileBorderStyle FileBorderStyles[] = {
    { "thin", 1, xlContinuous, xlThin },
    { "medium", 2, xlContinuous, xlMedium },
    { "dashed", 3, xlDash, xlThin },
    { "dotted", 4, xlDot, xlThin },
    { "thick", 5, xlContinuous, xlThick },
    { "double", 6, xlDouble, xlThin },
    { "hair", 7, xlContinuous, xlHairline },
    { "mediumDashed", 8, xlDash, xlMedium },
    { "dashDot", 9, xlDashDot, xlThin },
    { "mediumDashDot", 10, xlDashDot, xlMedium },
    { "dashDotDot", 11, xlDashDotDot, xlThin },
    { "mediumDashDotDot", 12, xlDashDotDot, xlMedium },
    { "slantDashDot", 13, xlSlantDashDot, xlThin },
};

// The model's colours are blue * 65536 + green * 256 + red, the file's 0xRRGGBB: the same
// swap both ways (65793, 0x010101, is one and the same).
constexpr int SwapRedBlue(int iColor)
{
    return ((iColor & 0xFF) << 16) | (iColor & 0xFF00) | ((iColor >> 16) & 0xFF);
}

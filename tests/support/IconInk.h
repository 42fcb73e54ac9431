#pragma once

#include <QColor>
#include <QIcon>

#include <gtest/gtest.h>

// The colour that most of the picture's solid pixels have, drawn at iSize (anti-aliasing leaves
// few pixels fully opaque, so colours are grouped and then compared with a tolerance). Invalid
// for a picture with no solid pixel.
QColor MainInk(const QIcon &iIcon, int iSize = 16);

// Compares inks with a tolerance; prints both on failure.
::testing::AssertionResult SameInk(const QColor &iActual, const QColor &iExpected);

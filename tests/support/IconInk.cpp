/*
 * Finds an icon's dominant colour by sorting its solid pixels into coarse colour groups and
 * averaging the largest, then compares two such colours channel by channel.
 */
#include "tests/support/IconInk.h"

#include <QHash>
#include <QImage>
#include <QPixmap>

QColor MainInk(const QIcon &iIcon, int iSize)
{
    // This format is not premultiplied, so half-transparent pixels keep their true channel values.
    const QImage image
        = iIcon.pixmap(QSize(iSize, iSize)).toImage().convertToFormat(QImage::Format_ARGB32);
    QHash<int, QList<QRgb>> groups;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The key holds the top three bits of each channel: (200, 30, 90) gives 6, 0 and 2, so
            // 6 * 64 + 0 * 8 + 2 = 386.
            if (qAlpha(pixel) >= 160)
                groups[(qRed(pixel) >> 5) << 6 | (qGreen(pixel) >> 5) << 3 | (qBlue(pixel) >> 5)]
                    .append(pixel);
        }
    const QList<QRgb> *largest = nullptr;
    for (const QList<QRgb> &group : std::as_const(groups))
        if (!largest || group.size() > largest->size())
            largest = &group;
    if (!largest)
        return QColor();
    int r = 0, g = 0, b = 0;
    for (QRgb pixel : *largest) {
        r += qRed(pixel);
        g += qGreen(pixel);
        b += qBlue(pixel);
    }
    const int n = int(largest->size());
    return QColor(r / n, g / n, b / n);
}

::testing::AssertionResult SameInk(const QColor &iActual, const QColor &iExpected)
{
    // Validity comes first because an invalid colour reads as black. Against 200, a channel of 212
    // passes and 213 fails.
    if (iActual.isValid() && qAbs(iActual.red() - iExpected.red()) <= 12
        && qAbs(iActual.green() - iExpected.green()) <= 12
        && qAbs(iActual.blue() - iExpected.blue()) <= 12)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ink " << iActual.name().toStdString() << ", expected "
                                         << iExpected.name().toStdString();
}

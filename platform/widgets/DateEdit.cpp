/*
 * Ties a line edit's text to a date value. Typing and setText both arrive in TextChanged, which
 * parses the text and passes a complete date or an empty one to ChangeDate, the one place that
 * stores the value and emits the signal.
 */
#include "platform/widgets/DateEdit.h"

#include <QLocale>
#include <QRegularExpression>

QString ShortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // A run of "y" shorter than four becomes "yyyy".
    static const QRegularExpression years(QStringLiteral("y+"));
    return format.replace(years, QStringLiteral("yyyy"));
}

QString ShortDateText(const QDate &iDate)
{
    return iDate.isValid() ? QLocale().toString(iDate, ShortDateFormat()) : QString();
}

TDateEdit::TDateEdit(QWidget *iParent)
    : QLineEdit(iParent)
{
    connect(this, &QLineEdit::textChanged, this, &TDateEdit::TextChanged);
}

void TDateEdit::SetDate(const QDate &iDate)
{
    const QDate date = iDate.isValid() ? iDate : QDate();
    // Setting the text already runs TextChanged; the call after it covers a text that did not
    // change or does not parse back, and does nothing when the value is already right.
    setText(ShortDateText(date)); // the same text changes nothing
    ChangeDate(date);
}

QDate TDateEdit::ParseDate(const QString &iText)
{
    const QString text = iText.trimmed();
    const QDate date = QLocale().toDate(text, ShortDateFormat());
    // Qt reads "24" as the year 24: only four year digits make a complete date.
    if (!date.isValid() || date.year() < 1
        || !text.contains(QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))))
        return {};
    return date;
}

void TDateEdit::TextChanged(const QString &iText)
{
    if (iText.trimmed().isEmpty()) {
        ChangeDate({});
        return;
    }
    const QDate date = ParseDate(iText);
    if (date.isValid())
        ChangeDate(date);
}

void TDateEdit::ChangeDate(const QDate &iDate)
{
    if (iDate == FDate)
        return;
    FDate = iDate;
    Q_EMIT DateChanged(FDate);
}

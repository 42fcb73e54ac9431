#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>

// QLocale()'s short date format with the year widened to four digits ("yy" -> "yyyy").
QString ShortDateFormat();
// iDate in ShortDateFormat(); empty for a null date.
QString ShortDateText(const QDate &iDate);

// A line edit holding a date or nothing, in ShortDateFormat(), without buttons. The value follows
// the text when the text becomes a complete valid date (a four-digit year) or empty; any other
// text leaves the value as it was. DateChanged follows every change of the value, also one made
// in code.
class TDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TDateEdit(QWidget *iParent = nullptr);

    // Null while the edit is empty.
    QDate Date() const { return FDate; }
    // Writes the date's text (empty for a null date).
    void SetDate(const QDate &iDate);

    // The date that iText gives in ShortDateFormat(); null when it is not a complete valid date.
    static QDate ParseDate(const QString &iText);

Q_SIGNALS:
    void DateChanged(const QDate &iDate);

private:
    void TextChanged(const QString &iText);
    void ChangeDate(const QDate &iDate);

    QDate FDate;
};

/*
 * Translates texts from a table embedded in the program and fills in format placeholders. Load
 * decodes the bytes and sorts the entries into language sections and one custom section; a
 * localizer holds the table, the chosen language and the matching Qt translator. The look-ups
 * reach the table through the one active localizer and turn their text into a prefixed key.
 * SetLanguageIndex checks its index against the loaded table, so LoadResource has to run before
 * it. On a miss the look-ups give back their input, except TranslateDescription, which gives an
 * empty text.
 */
#include "core/logic/UtilTranslate.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

#include <cmath>

namespace {

const QLatin1String CustomSectionName("Custom Resource Strings");
const QLatin1String TableResource(":/core/CXLOCALIZATION");

// Windows-1252 differs from Latin-1 only in 0x80 to 0x9F.
const char16_t Windows1252High[32]
    = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

// Qt's own translations by the table's locale identifiers.
QString QtLanguageOfLocale(int iLocale)
{
    // Just 1031 has a Qt translation here; the empty text for other numbers tells SetLanguageIndex
    // to install none.
    switch (iLocale) {
    case 1031:
        return QStringLiteral("de");
    default:
        return QString();
    }
}

// A break is written as blank, backslash, n, and the blank goes with it; a backslash and n without
// the blank stay as they are. "C:\\new" in the table becomes "C:\new". The placeholder U+E000
// cannot clash, as DecodeWindows1252 never produces it.
QString UnescapeValue(QString iValue)
{
    // The double backslash first, so that "\\n" keeps its backslash and n.
    const QChar placeholder(0xE000);
    iValue.replace(QLatin1String("\\\\n"), QString(placeholder));
    iValue.replace(QLatin1String(" \\n"), QLatin1String("\r\n"));
    iValue.replace(placeholder, QLatin1String("\\n"));
    return iValue;
}

// The localizer the look-ups use: the first one made (the style module's).
TLocalizer *Active = nullptr;

} // namespace

// ---- TTranslationTable

QString TTranslationTable::DecodeWindows1252(const QByteArray &iData)
{
    QString result;
    result.resize(iData.size());
    QChar *out = result.data();
    for (char c : iData) {
        // A plain char may be signed; as uchar, byte 0x80 gives index 0 and so U+20AC.
        const uchar byte = uchar(c);
        *out++ = (byte >= 0x80 && byte <= 0x9F) ? QChar(Windows1252High[byte - 0x80]) : QChar(byte);
    }
    return result;
}

void TTranslationTable::Clear()
{
    FLanguages.clear();
    FCustom = TSection();
}

void TTranslationTable::Load(const QByteArray &iData)
{
    Clear();
    const QString text = DecodeWindows1252(iData);
    // Null until the first section header, so entries above it are dropped. It can point into
    // FLanguages, where append may move the elements, so it is set anew at each header.
    TSection *section = nullptr;
    for (QStringView rawLine : QStringView(text).split(u'\n')) {
        // The split is at LF alone; trimming also takes off the CR of a CR LF break.
        const QString line = rawLine.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.compare(CustomSectionName, Qt::CaseInsensitive) == 0) {
                section = &FCustom;
                continue;
            }
            // A section name that comes again continues the earlier section, so language indexes
            // follow the order of first appearance.
            section = nullptr;
            for (TSection &language : FLanguages)
                if (language.Name.compare(name, Qt::CaseInsensitive) == 0)
                    section = &language;
            if (!section) {
                FLanguages.append(TSection { name, {}, {} });
                section = &FLanguages.last();
            }
            continue;
        }
        if (section)
            AddEntry(*section, line);
    }
}

void TTranslationTable::AddEntry(TSection &ioSection, const QString &iLine)
{
    const qsizetype equals = iLine.indexOf(u'=');
    if (equals <= 0)
        return;
    const QString key = iLine.left(equals).trimmed();
    if (key.isEmpty())
        return;
    // The first and the last character are the quotes; they are removed without a look.
    const QString quoted = iLine.mid(equals + 1);
    // The line is already trimmed, so in Key="Text" the quotes are the outermost characters. The
    // opening quote must follow "=" directly: a blank there would be removed in its place.
    const QString value = quoted.size() >= 2 ? quoted.mid(1, quoted.size() - 2) : QString();
    const QString lowerKey = key.toLower();
    // The first entry for a key wins, compared in lower case. Keys keeps spelling and file order
    // for LanguageKeys, while Values serves the look-ups.
    if (ioSection.Values.contains(lowerKey))
        return;
    ioSection.Keys.append(key);
    ioSection.Values.insert(lowerKey, UnescapeValue(value));
}

bool TTranslationTable::Find(const TSection &iSection, const QString &iKey, QString *oValue)
{
    const auto found = iSection.Values.constFind(iKey.toLower());
    if (found == iSection.Values.cend())
        return false;
    if (oValue)
        *oValue = found.value();
    return true;
}

int TTranslationTable::LanguageLocale(int iLanguage) const
{
    if (iLanguage < 0 || iLanguage >= FLanguages.size())
        return 0;
    return FLanguages.at(iLanguage).Name.toInt();
}

bool TTranslationTable::FindLanguage(int iLanguage, const QString &iKey, QString *oValue) const
{
    // The index -1 of "no language" ends here as a miss, which lets TranslateIdentifier and
    // TranslateDescription go on to the custom section.
    if (iLanguage < 0 || iLanguage >= FLanguages.size())
        return false;
    return Find(FLanguages.at(iLanguage), iKey, oValue);
}

bool TTranslationTable::FindCustom(const QString &iKey, QString *oValue) const
{
    return Find(FCustom, iKey, oValue);
}

QStringList TTranslationTable::LanguageKeys(int iLanguage) const
{
    if (iLanguage < 0 || iLanguage >= FLanguages.size())
        return {};
    return FLanguages.at(iLanguage).Keys;
}

// ---- TLocalizer

TLocalizer::TLocalizer(QObject *iParent)
    : QObject(iParent)
{
    setObjectName(QStringLiteral("Localizer"));
    // Further localizers do not take over; when the active one is destroyed the place stays empty
    // until the next is made.
    if (!Active)
        Active = this;
}

TLocalizer::~TLocalizer()
{
    if (Active == this)
        Active = nullptr;
    RemoveQtTranslator();
}

bool TLocalizer::LoadResource()
{
    QFile file(TableResource);
    if (!file.open(QIODevice::ReadOnly)) {
        // The old table is dropped too, but FLanguageIndex stays; look-ups then miss in the
        // emptied table.
        FTable.Clear();
        return false;
    }
    FTable.Load(file.readAll());
    return true;
}

void TLocalizer::SetLanguageIndex(int iIndex)
{
    if (iIndex < -1 || iIndex >= FTable.LanguageCount())
        iIndex = -1;
    FLanguageIndex = iIndex;
    // The old translator goes first, even when the new language has none, so at most one is
    // installed.
    RemoveQtTranslator();
    const QString language = QtLanguageOfLocale(FTable.LanguageLocale(iIndex));
    if (iIndex < 0 || language.isEmpty() || !QCoreApplication::instance())
        return;
    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_") + language,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        FQtTranslator = translator;
        QCoreApplication::installTranslator(FQtTranslator);
    } else {
        delete translator;
    }
}

void TLocalizer::RemoveQtTranslator()
{
    if (!FQtTranslator)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(FQtTranslator);
    delete FQtTranslator;
    FQtTranslator = nullptr;
}

TLocalizer *ActiveLocalizer()
{
    return Active;
}

// ---- Look-ups

QString CleanTranslationKey(const QString &iText)
{
    QString result = iText;
    // Runs from the end so that remove shifts only characters already seen. "Save as...?" gives
    // "Save_as_"; letters outside ASCII vanish, so "Größe" gives "Gre". Different texts can meet
    // in one key: "A/B" and "A-B" both give "A_B".
    for (qsizetype i = result.size() - 1; i >= 0; --i) {
        const char16_t c = result.at(i).unicode();
        if (c == u' ' || c == u'(' || c == u')' || c == u'+' || c == u'-' || c == u'/' || c == u':'
            || c == u'?') {
            result[i] = u'_';
            continue;
        }
        const bool keep = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')
            || (c >= u'a' && c <= u'z') || c == u'_';
        if (!keep)
            result.remove(i, 1);
    }
    return result;
}

QString TranslateText(const QString &iText)
{
    const TLocalizer *localizer = ActiveLocalizer();
    if (!localizer || localizer->LanguageIndex() < 0)
        return iText;
    QString value;
    // The key of "Save as" is "cuSave_as". The custom section is not asked here, unlike in
    // TranslateIdentifier.
    if (localizer->Table().FindLanguage(
            localizer->LanguageIndex(), QStringLiteral("cu") + CleanTranslationKey(iText), &value))
        return value;
    return iText;
}

QString TranslateFormat(const QString &iText, const QVariantList &iArguments)
{
    // The look-up uses the unfilled format, so the key does not depend on the arguments: "%d rows"
    // becomes "cud_rows".
    return FormatText(TranslateText(iText), iArguments);
}

QString TranslateIdentifier(const QString &iIdentifier)
{
    const TLocalizer *localizer = ActiveLocalizer();
    if (!localizer)
        return iIdentifier;
    const QString key = QStringLiteral("cu") + iIdentifier;
    QString value;
    if (localizer->Table().FindLanguage(localizer->LanguageIndex(), key, &value))
        return value;
    if (localizer->Table().FindCustom(key, &value))
        return value;
    return iIdentifier;
}

QString TranslateDescription(const QString &iWord)
{
    const TLocalizer *localizer = ActiveLocalizer();
    if (!localizer)
        return QString();
    const QString key = QStringLiteral("wd") + CleanTranslationKey(iWord);
    QString value;
    if (localizer->Table().FindLanguage(localizer->LanguageIndex(), key, &value))
        return value;
    if (localizer->Table().FindCustom(key, &value))
        return value;
    return QString();
}

// ---- Formatting

namespace {

// One parsed placeholder of the form %[index:][-][width][.precision]type; -1 means not given.
struct TFormatSpec
{
    int Index = -1;
    bool LeftAlign = false;
    int Width = -1;
    int Precision = -1;
    QChar Type;
};

// Parses one placeholder after its "%"; returns the position after it, or -1.
qsizetype ParseSpec(const QString &iFormat, qsizetype iPos, TFormatSpec &oSpec)
{
    // Gives -1 without digits and -2 above 100000; the limit also keeps the multiplication from
    // overflowing.
    auto readNumber = [&](qsizetype &ioPos) {
        int value = -1;
        while (ioPos < iFormat.size() && iFormat.at(ioPos).isDigit()) {
            value = (value < 0 ? 0 : value) * 10 + iFormat.at(ioPos).digitValue();
            if (value > 100000)
                return -2;
            ++ioPos;
        }
        return value;
    };
    qsizetype pos = iPos;
    const qsizetype start = pos;
    int number = readNumber(pos);
    if (number == -2)
        return -1;
    // Digits are an index only when ":" follows; otherwise they are read again as the width.
    // "%10d" has width 10, "%1:5d" has index 1 and width 5.
    if (number >= 0 && pos < iFormat.size() && iFormat.at(pos) == u':') {
        oSpec.Index = number;
        ++pos;
    } else {
        pos = start;
    }
    if (pos < iFormat.size() && iFormat.at(pos) == u'-') {
        oSpec.LeftAlign = true;
        ++pos;
    }
    oSpec.Width = readNumber(pos);
    if (oSpec.Width == -2)
        return -1;
    if (pos < iFormat.size() && iFormat.at(pos) == u'.') {
        ++pos;
        oSpec.Precision = readNumber(pos);
        if (oSpec.Precision == -2)
            return -1;
        if (oSpec.Precision < 0)
            oSpec.Precision = 0;
    }
    if (pos >= iFormat.size())
        return -1;
    oSpec.Type = iFormat.at(pos).toLower();
    return pos + 1;
}

QString GroupThousands(const QString &iDigits)
{
    const qsizetype dot = iDigits.indexOf(u'.');
    QString whole = dot < 0 ? iDigits : iDigits.left(dot);
    const QString rest = dot < 0 ? QString() : iDigits.mid(dot);
    const bool negative = whole.startsWith(u'-');
    // The sign is set aside so that "-123" does not become "-,123". "-1234567.50" gets commas at 4
    // and then at 1, giving "-1,234,567.50".
    if (negative)
        whole.remove(0, 1);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

bool FormatValue(const TFormatSpec &iSpec, const QVariant &iValue, QString &oText)
{
    bool ok = true;
    switch (iSpec.Type.unicode()) {
    case u's':
        oText = iValue.toString();
        if (iSpec.Precision >= 0)
            oText.truncate(iSpec.Precision);
        return true;
    case u'd':
    case u'u': {
        const qlonglong value = iValue.toLongLong(&ok);
        if (!ok)
            return false;
        if (iSpec.Type == u'u' && value < 0)
            oText = QString::number(qulonglong(value));
        else
            oText = QString::number(value < 0 ? -value : value);
        // Zeros are added before the sign, so "%.3d" of -5 gives "-005".
        if (iSpec.Precision > 0 && oText.size() < iSpec.Precision)
            oText = oText.rightJustified(iSpec.Precision, u'0');
        if (value < 0 && iSpec.Type == u'd')
            oText.prepend(u'-');
        return true;
    }
    case u'x': {
        const qlonglong value = iValue.toLongLong(&ok);
        if (!ok)
            return false;
        oText = QString::number(qulonglong(value), 16).toUpper();
        if (iSpec.Precision > 0 && oText.size() < iSpec.Precision)
            oText = oText.rightJustified(iSpec.Precision, u'0');
        return true;
    }
    case u'f':
    case u'n':
    case u'e':
    case u'g': {
        const double value = iValue.toDouble(&ok);
        if (!ok)
            return false;
        if (!std::isfinite(value)) {
            oText = std::isnan(value)
                ? QStringLiteral("NAN")
                : (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
            return true;
        }
        // Without a precision "f" and "n" show 2 decimals and "g" 15 significant digits; "e" takes
        // its own default below.
        const int precision
            = iSpec.Precision >= 0 ? iSpec.Precision : (iSpec.Type == u'g' ? 15 : 2);
        if (iSpec.Type == u'e')
            oText = QString::number(value, 'E', iSpec.Precision >= 0 ? iSpec.Precision : 15);
        else if (iSpec.Type == u'g')
            oText = QString::number(value, 'g', precision);
        else
            oText = QString::number(value, 'f', qMin(precision, 18));
        // QString::number writes "." in every locale, which GroupThousands relies on to find the
        // decimals.
        if (iSpec.Type == u'n')
            oText = GroupThousands(oText);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

QString FormatText(const QString &iFormat, const QVariantList &iArguments)
{
    QString result;
    result.reserve(iFormat.size() + 16 * iArguments.size());
    int next = 0;
    qsizetype pos = 0;
    while (pos < iFormat.size()) {
        const QChar c = iFormat.at(pos);
        if (c != u'%') {
            result.append(c);
            ++pos;
            continue;
        }
        if (pos + 1 < iFormat.size() && iFormat.at(pos + 1) == u'%') {
            result.append(u'%');
            pos += 2;
            continue;
        }
        TFormatSpec spec;
        const qsizetype end = ParseSpec(iFormat, pos + 1, spec);
        const int index = spec.Index >= 0 ? spec.Index : next;
        QString text;
        if (end < 0 || index >= iArguments.size()
            || !FormatValue(spec, iArguments.at(index), text)) {
            // Nothing fits: the placeholder stays as written.
            const qsizetype stop = end < 0 ? iFormat.size() : end;
            // The running index stays, so the following placeholder gets the same argument: "%d
            // %s" with just "x" gives "%d x". When ParseSpec failed, the whole rest is copied and
            // no later placeholder is filled.
            result.append(QStringView(iFormat).mid(pos, stop - pos));
            pos = stop;
            continue;
        }
        // An explicit index also moves the running one: after "%1:s" a plain "%s" takes argument
        // 2.
        next = index + 1;
        // The width is a minimum and never cuts: "%5d" of 42 gives three blanks and "42".
        if (spec.Width > text.size())
            text
                = spec.LeftAlign ? text.leftJustified(spec.Width) : text.rightJustified(spec.Width);
        result.append(text);
        pos = end;
    }
    return result;
}

#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTranslator;

// The translation table: the library resource CXLOCALIZATION, an INI text in Windows-1252.
// Every section but "Custom Resource Strings" is one language, numbered from 0 in the order of
// the sections; the custom section holds the English texts of custom keys. Keys compare
// without regard to case.
class TTranslationTable
{
public:
    static QString DecodeWindows1252(const QByteArray &iData);

    // Replaces the content by the table in iData.
    void Load(const QByteArray &iData);
    void Clear();

    int LanguageCount() const { return int(FLanguages.size()); }
    // The language's locale identifier: its section name as a decimal number.
    int LanguageLocale(int iLanguage) const;
    bool FindLanguage(int iLanguage, const QString &iKey, QString *oValue) const;
    bool FindCustom(const QString &iKey, QString *oValue) const;
    // The keys as the table writes them, in table order.
    QStringList LanguageKeys(int iLanguage) const;
    QStringList CustomKeys() const { return FCustom.Keys; }

private:
    struct TSection
    {
        QString Name;
        QStringList Keys;
        QHash<QString, QString> Values; // by lower-case key; the first entry of a key wins
    };
    static void AddEntry(TSection &ioSection, const QString &iLine);
    static bool Find(const TSection &iSection, const QString &iKey, QString *oValue);

    QList<TSection> FLanguages;
    TSection FCustom;
};

// The localizer of the style module: the table and the selected language. Selecting German
// also installs Qt's own German texts (qtbase), so that Qt's dialogs and widgets follow.
class TLocalizer : public QObject
{
    Q_OBJECT

public:
    explicit TLocalizer(QObject *iParent = nullptr);
    ~TLocalizer() override;

    // Loads the table from the library's resource; false when it is missing.
    bool LoadResource();
    TTranslationTable &Table() { return FTable; }
    const TTranslationTable &Table() const { return FTable; }

    // -1: no language (the English texts as written); 0 and up: a language of the table.
    int LanguageIndex() const { return FLanguageIndex; }
    void SetLanguageIndex(int iIndex);

private:
    void RemoveQtTranslator();

    TTranslationTable FTable;
    int FLanguageIndex = -1;
    QTranslator *FQtTranslator = nullptr; // Owned.
};

// The localizer in use: the first one made and not yet freed (the style module's), or null.
TLocalizer *ActiveLocalizer();

// The text reduced to key characters: " ()+-/:?" become "_", anything else outside the ASCII
// digits, letters and "_" is deleted.
QString CleanTranslationKey(const QString &iText);

// The translation of an English text (key "cu" + cleaned text), or the text itself.
QString TranslateText(const QString &iText);

// TranslateText of the text, then its placeholders (%s, %d, %f, %x, %n, %g, %e, %%, with
// optional index, "-", width and precision) filled from the arguments.
QString TranslateFormat(const QString &iText, const QVariantList &iArguments);
template<typename... TArgs>
QString TranslateFormat(const QString &iText, const TArgs &...iArguments)
{
    return TranslateFormat(iText, QVariantList { QVariant(iArguments)... });
}

// The display text of a short identifier (key "cu" + the identifier, not cleaned): the selected
// language's entry, else the custom section's, else the identifier.
QString TranslateIdentifier(const QString &iIdentifier);

// The description of a word (key "wd" + cleaned word): the selected language's entry, else the
// custom section's, else the empty text.
QString TranslateDescription(const QString &iWord);

// Fills the placeholders of iFormat; a placeholder without a fitting argument stays as written.
QString FormatText(const QString &iFormat, const QVariantList &iArguments);

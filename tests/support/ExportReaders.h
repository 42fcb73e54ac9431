#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// Exported files read back by the programs that users open them with: Python's csv, openpyxl,
// xlrd, ElementTree and html.parser (Debian's /usr/bin/python3 with python3-openpyxl and
// python3-xlrd), and LibreOffice Calc headless (libreoffice-calc-nogui).

// A table of values that spreadsheet programs and text readers have got wrong: texts that
// look like formulas or numbers, line breaks, tabs, blanks around a text, quotes, characters
// beyond Latin-1, a text longer than a spreadsheet cell holds, an integer that a double cannot
// hold, NaN, nothing.
struct TTrickyValue
{
    const char *Name; // plain letters: no reader changes it
    QVariant Value;
    bool Neutralized = false; // written with a leading apostrophe where a text is
};
QList<TTrickyValue> TrickyValues();
inline constexpr qint64 TrickyBigInteger = 9007199254740993LL; // 2^53 + 1
inline constexpr int TrickyLongTextSize = 40000;

// How a file is read: comma- or tab-separated text, XLSX, XLS, our XML, HTML, and the
// OpenDocument spreadsheets that Calc saves.
enum class TReader { Csv, Tab, Xlsx, Xls, Xml, Html, Ods };

// Every file with its reader, in one Python run: by file name its rows, each cell as
// [kind, text]: "s" text, "n" number (as Python writes it, digits kept whole), "b" Boolean,
// "f" formula, "e" empty.
QJsonObject ReadWithPython(const QList<QPair<QString, TReader>> &iFiles);

// LibreOffice Calc opens each file as a user would (text files with UTF-8 chosen) and saves
// it as an OpenDocument spreadsheet (XLSX would cut texts to 32,767 characters) of the same
// base name in iWorkDir/converted/<n>; the base names of
// one reader's files must differ. The files of one reader go through one soffice run; its
// profile, HOME and temporary files stay in iWorkDir. The converted files, by input file.
QHash<QString, QString> ConvertWithCalc(const QString &iWorkDir,
                                        const QList<QPair<QString, TReader>> &iFiles,
                                        QString &oError);

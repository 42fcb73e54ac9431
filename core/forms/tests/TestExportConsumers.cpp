// A table of tricky values exported in every format and opened as users open the files:
// LibreOffice Calc headless, Python's csv, openpyxl, xlrd, ElementTree and html.parser. No
// cell may turn into a formula, no text may change (but for what a reader does to every
// file of its kind), no cell may move, and a refused export says why.

#include "core/forms/StyleModule.h"
#include "core/forms/UtilExport.h"
#include "core/forms/UtilModal.h"
#include "platform/grid/GridView.h"
#include "tests/support/ExportReaders.h"
#include "tests/support/PrintQt.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Sentinel = QStringLiteral("end");

// Case | Value | After: each tricky value between its case's name and a sentinel, so that a
// cell or row that moves shows.
struct TTrickyGrid
{
    TGrid Grid;
    TGridTableView *View = Grid.View();
    QList<TTrickyValue> Cases;

    explicit TTrickyGrid(bool iWithLongText)
    {
        for (const TTrickyValue &value : TrickyValues())
            if (iWithLongText || qstrcmp(value.Name, "long") != 0)
                Cases.append(value);
        for (const char *name : { "Case", "Value", "After" }) {
            TGridColumn column;
            column.Name = QStringLiteral("Grid") + QLatin1String(name);
            column.Caption = QLatin1String(name);
            View->AddColumn(column);
        }
        View->BeginUpdate();
        View->SetRecordCount(int(Cases.size()));
        for (int r = 0; r < Cases.size(); ++r) {
            View->SetValue(r, 0, QString::fromLatin1(Cases.at(r).Name));
            View->SetValue(r, 1, Cases.at(r).Value);
            View->SetValue(r, 2, Sentinel);
        }
        View->EndUpdate();
    }
};

using TCell = QPair<QString, QString>; // kind ("s", "n", "b", "f", "e") and text

TCell Cell(const QJsonArray &iRows, int iRow, int iColumn)
{
    const QJsonArray cell = iRows.at(iRow).toArray().at(iColumn).toArray();
    const QString kind = cell.at(0).toString(QStringLiteral("e"));
    const QString text = cell.at(1).toString();
    // Readers differ in how they give an empty cell.
    return kind == u"s" && text.isEmpty() ? TCell { QStringLiteral("e"), QString() }
                                          : TCell { kind, text };
}

TCell Text(const QString &iText)
{
    return iText.isEmpty() ? TCell { QStringLiteral("e"), QString() }
                           : TCell { QStringLiteral("s"), iText };
}

TCell Number(const QString &iText)
{
    return { QStringLiteral("n"), iText };
}

// The text shown for the value, with the apostrophe where the format neutralises it.
QString Shown(const TTrickyValue &iCase, bool iApostrophe)
{
    if (!iCase.Value.isValid())
        return QString();
    const QString text = iCase.Value.toString();
    return iApostrophe && iCase.Neutralized ? u'\'' + text : text;
}

// What Python's readers give back from our files: the texts as written.
TCell PythonExpected(const TTrickyValue &iCase, TReader iReader)
{
    const QString name = QLatin1String(iCase.Name);
    switch (iReader) {
    case TReader::Csv:
    case TReader::Tab:
        return Text(Shown(iCase, true));
    case TReader::Html:
        // A line break is a <br>, which cannot tell CR LF from LF; a leading blank before a
        // formula is neutralised too, because Calc drops it.
        if (name == u"crlf")
            return Text(QStringLiteral("line1\nline2"));
        if (name == u"blankfirst")
            return Text(QStringLiteral("' =1+1"));
        // Calc drops blanks that start a line unless they are non-breaking.
        if (name == u"padded")
            return Text(QStringLiteral("\u00a0\u00a0padded  "));
        return Text(Shown(iCase, true));
    case TReader::Xml:
        return Text(Shown(iCase, false));
    case TReader::Xlsx:
    case TReader::Xls:
        if (name == u"number")
            return Number(iReader == TReader::Xls ? QStringLiteral("-2.0") : QStringLiteral("-2"));
        if (name == u"bigint")
            return Text(QString::number(TrickyBigInteger)); // digits a double would change
        return Text(Shown(iCase, false));
    }
    return {};
}

// What Calc shows when it opens our files: it keeps line breaks as LF; in text files it
// takes numbers from their text ("0012" too, as any text file of digits); from HTML it folds
// tabs to blanks and reads a non-breaking space as a blank.
TCell CalcExpected(const TTrickyValue &iCase, TReader iReader)
{
    const QString name = QLatin1String(iCase.Name);
    const bool textFile
        = iReader == TReader::Csv || iReader == TReader::Tab || iReader == TReader::Html;
    if (name == u"number")
        return Number(QStringLiteral("-2"));
    if (name == u"zeros" && textFile)
        return Number(QStringLiteral("12"));
    if (name == u"bigint")
        return textFile ? Number(QString::number(double(TrickyBigInteger), 'g', 17))
                        : Text(QString::number(TrickyBigInteger));
    TCell cell = PythonExpected(iCase, iReader);
    cell.second.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (iReader == TReader::Html) {
        cell.second.replace(u'\t', u' ');
        cell.second.replace(QChar(0x00a0), u' ');
    }
    return cell;
}

// Numbers compare as numbers: readers write them with or without ".0", and Calc keeps 15
// significant digits.
bool SameCell(const TCell &iRead, const TCell &iExpected)
{
    if (iRead.first == u"n" && iExpected.first == u"n")
        return qFuzzyCompare(iRead.second.toDouble(), iExpected.second.toDouble());
    return iRead == iExpected;
}

std::string Show(const TCell &iCell)
{
    const QString text = iCell.second.size() > 60
        ? iCell.second.left(60) + QStringLiteral("... (%1 characters)").arg(iCell.second.size())
        : iCell.second;
    return (iCell.first + u':' + text).toStdString();
}

// Every row of the grid in its place, with its case name and sentinel, each value as expected.
// iRead, when given, undoes what a reader does to a value beyond its kind's rules.
void ExpectTable(const QJsonArray &iRows,
                 const QList<TTrickyValue> &iCases,
                 const std::function<TCell(const TTrickyValue &)> &iExpected,
                 const std::function<TCell(const TTrickyValue &, TCell)> &iRead = {})
{
    ASSERT_EQ(iRows.size(), iCases.size() + 1);
    EXPECT_EQ(Cell(iRows, 0, 1), Text(QStringLiteral("Value")));
    for (int r = 0; r < iCases.size(); ++r) {
        const TTrickyValue &value = iCases.at(r);
        SCOPED_TRACE(value.Name);
        EXPECT_EQ(Cell(iRows, r + 1, 0), Text(QLatin1String(value.Name)));
        const TCell read = iRead ? iRead(value, Cell(iRows, r + 1, 1)) : Cell(iRows, r + 1, 1);
        const TCell expected = iExpected(value);
        EXPECT_TRUE(SameCell(read, expected)) << Show(read) << " instead of " << Show(expected);
        EXPECT_EQ(Cell(iRows, r + 1, 2), Text(Sentinel));
        EXPECT_LE(iRows.at(r + 1).toArray().size(), 3);
    }
}

void ExpectNoFormula(const QJsonArray &iRows)
{
    for (const QJsonValue &row : iRows)
        for (const QJsonValue &cell : row.toArray())
            EXPECT_NE(cell.toArray().at(0).toString(), u"f")
                << cell.toArray().at(1).toString().toStdString();
}

const QList<QPair<QString, TReader>> Formats = {
    { QStringLiteral("tricky.csv"), TReader::Csv },
    { QStringLiteral("tricky.txt"), TReader::Tab },
    { QStringLiteral("tricky.html"), TReader::Html },
    { QStringLiteral("tricky.xml"), TReader::Xml },
    { QStringLiteral("tricky-xlsx.xlsx"), TReader::Xlsx },
    { QStringLiteral("tricky-xls.xls"), TReader::Xls },
};

bool IsSpreadsheet(TReader iReader)
{
    return iReader == TReader::Xlsx || iReader == TReader::Xls;
}

TEST(ExportConsumers, TrickyValuesReadBackAsWrittenAndNeverAsFormulas)
{
    QTemporaryDir dir;
    TTrickyGrid full(true);
    TTrickyGrid fitting(false); // without the text longer than a spreadsheet cell
    QList<QPair<QString, TReader>> files;
    for (const auto &[name, reader] : Formats) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        if (IsSpreadsheet(reader)) {
            EXPECT_FALSE(ExportGrid(&full.Grid, false, path)); // refused, not cut
            EXPECT_FALSE(QFile::exists(path));
        }
        ASSERT_TRUE(ExportGrid(IsSpreadsheet(reader) ? &fitting.Grid : &full.Grid, false, path));
        files.append({ path, reader });
    }
    const auto cases
        = [&](TReader iReader) { return IsSpreadsheet(iReader) ? fitting.Cases : full.Cases; };

    const QJsonObject python = ReadWithPython(files);
    for (const auto &[path, reader] : files) {
        SCOPED_TRACE(("python " + QFileInfo(path).fileName()).toStdString());
        ExpectTable(python.value(path).toArray(), cases(reader), [&](const TTrickyValue &iCase) {
            return PythonExpected(iCase, reader);
        });
    }

    QList<QPair<QString, TReader>> calcFiles;
    for (const auto &file : files)
        if (file.second != TReader::Xml) // Calc has no import for our XML
            calcFiles.append(file);
    QString error;
    const QHash<QString, QString> converted = ConvertWithCalc(dir.path(), calcFiles, error);
    ASSERT_EQ(converted.size(), calcFiles.size()) << error.toStdString();
    QList<QPair<QString, TReader>> documents;
    for (const auto &[path, reader] : calcFiles)
        documents.append({ converted.value(path), TReader::Ods });
    const QJsonObject calc = ReadWithPython(documents);
    for (const auto &[path, reader] : calcFiles) {
        SCOPED_TRACE(("calc " + QFileInfo(path).fileName()).toStdString());
        const QJsonArray rows = calc.value(converted.value(path)).toArray();
        ExpectNoFormula(rows);
        // Calc's HTML import breaks a text into lines of some 16,000 characters.
        const auto unbroken = [&](const TTrickyValue &iCase, TCell iCell) {
            if (reader == TReader::Html && qstrcmp(iCase.Name, "long") == 0)
                iCell.second.remove(u'\n');
            return iCell;
        };
        ExpectTable(
            rows,
            cases(reader),
            [&](const TTrickyValue &iCase) { return CalcExpected(iCase, reader); },
            unbroken);
    }
}

// Answers the save dialog with iFile and the message with OK.
QList<TModalResponder> ExportTo(const QString &iFile)
{
    return {
        [iFile](QDialog *iDialog) {
            auto *dialog = qobject_cast<QFileDialog *>(iDialog);
            dialog->selectFile(iFile);
            iDialog->accept();
            return dialog->result();
        },
        ModalClick("ButtonOk"),
    };
}

TEST(ExportConsumers, ARefusalSaysWhyUnderTheFileNameOnlyWhenInteractive)
{
    TTrickyGrid f(true);
    QTemporaryDir dir;
    TStyleModuleForm module;
    const QString longStart = QStringLiteral("long yyyyyyyyyyyyyyy");
    struct TCase
    {
        const char *Language;
        const char *File;
        QString Reason;
    };
    const TCase cases[] = {
        { "", "long.xlsx", "A text is longer than 32767 characters: \"" + longStart + "...\"." },
        { "", "long.xls", "A text is longer than 32767 characters: \"" + longStart + "...\"." },
        { "German",
          "long.xls",
          QString::fromUtf8("Ein Text ist länger als 32767 Zeichen: \"") + longStart + "...\"." },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(std::string(row.Language) + " " + row.File);
        module.LoadLanguage(QLatin1String(row.Language));
        const QString path = dir.filePath(QLatin1String(row.File));
        const QString first = QLatin1String(row.Language).isEmpty()
            ? "Unable to export file \"" + path + "\"."
            : "Die Datei \"" + path + "\" kann nicht exportiert werden.";
        {
            TModalResponderGuard guard(ExportTo(path));
            EXPECT_FALSE(ExportGrid(&f.Grid, true, "x"));
            ASSERT_EQ(guard.Shown().size(), 2);
            EXPECT_EQ(guard.Shown().at(1).Text, first + "\r\n" + row.Reason);
        }
        {
            TModalResponderGuard guard(ModalClick("ButtonOk"));
            EXPECT_FALSE(ExportGrid(&f.Grid, false, path));
            EXPECT_TRUE(guard.Shown().isEmpty());
        }
        EXPECT_FALSE(QFile::exists(path));
    }
    module.LoadLanguage(QString());

    // Too many rows for XLS: the limit in the reason.
    f.View->BeginUpdate();
    f.View->SetRecordCount(65536);
    f.View->EndUpdate();
    const QString path = dir.filePath("rows.xls");
    TModalResponderGuard guard(ExportTo(path));
    EXPECT_FALSE(ExportGrid(&f.Grid, true, "x"));
    ASSERT_EQ(guard.Shown().size(), 2);
    EXPECT_EQ(guard.Shown().at(1).Text,
              "Unable to export file \"" + path
                  + "\".\r\nThe table has more than 65536 rows or 256 columns, the limit of the "
                    "XLS format.");
}

} // namespace

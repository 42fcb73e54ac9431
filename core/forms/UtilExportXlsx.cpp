/*
 * Writes an export table to one worksheet of a new workbook through libxlsxwriter. The size and
 * text checks run before the workbook exists, so a refused table leaves nothing to release. Sheet
 * row 0 takes the captions and table row r goes to sheet row r + 1, with SpreadsheetCell deciding
 * how a value is stored. Library results gather in one error variable, and once the workbook is
 * created all paths lead to workbook_close, which writes the file and frees the workbook.
 */
#include "core/forms/UtilExportXlsx.h"

#include "core/logic/UtilTranslate.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

bool WriteXlsxFile(const TExportTable &iTable, const QString &iFile, QString &oError)
{
    // The + 1 counts the caption row: with LXW_ROW_MAX at 1048576, a table of 1048575 rows still
    // fits.
    if (iTable.Rows.size() + 1 > LXW_ROW_MAX || iTable.Columns.size() > LXW_COL_MAX) {
        oError = TranslateFormat(QStringLiteral("The table has more than %d rows or %d columns, "
                                                "the limit of the XLSX format."),
                                 LXW_ROW_MAX,
                                 LXW_COL_MAX);
        return false;
    }
    if (!SpreadsheetTextsFit(iTable, oError))
        return false;
    lxw_workbook *workbook = workbook_new(QFile::encodeName(iFile).constData());
    if (!workbook) {
        oError = TranslateText(QStringLiteral("The file cannot be created."));
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    QHash<QString, lxw_format *> formats;
    // Cells with the same number format, indent and weight share one format object, created at
    // first use. Null stands for the default cell format.
    const auto format = [&](const QString &iNumber, int iIndent, bool iBold) -> lxw_format * {
        if (iNumber.isEmpty() && iIndent == 0 && !iBold)
            return nullptr;
        // Number format "0.00" at indent 1, not bold, gives the key "0.00|1n".
        const QString key = iNumber + u'|' + QString::number(iIndent) + (iBold ? u'b' : u'n');
        lxw_format *&result = formats[key];
        if (!result) {
            result = workbook_add_format(workbook);
            if (!iNumber.isEmpty())
                format_set_num_format(result, iNumber.toUtf8().constData());
            // The cap keeps the conversion to uint8_t from wrapping: level 256 would become 0.
            if (iIndent > 0)
                format_set_indent(result, uint8_t(qMin(iIndent, 250)));
            if (iBold)
                format_set_bold(result);
        }
        return result;
    };

    lxw_error error = LXW_NO_ERROR;
    // Keeps the first failure, so that later results do not replace the cause reported at the end.
    const auto check = [&error](lxw_error iResult) {
        if (error == LXW_NO_ERROR)
            error = iResult;
    };
    QList<QString> numberFormats;
    for (qsizetype c = 0; c < iTable.Columns.size(); ++c) {
        const TExportColumn &column = iTable.Columns.at(c);
        numberFormats.append(SpreadsheetNumberFormat(column.Editor.DisplayFormat));
        // The library takes widths in characters, about 7 pixels each in the default font: 70
        // becomes 10.0.
        check(worksheet_set_column(
            sheet, lxw_col_t(c), lxw_col_t(c), qMax(1, column.Width) / 7.0, nullptr));
        check(worksheet_write_string(sheet,
                                     0,
                                     lxw_col_t(c),
                                     column.Caption.toUtf8().constData(),
                                     format(QString(), 0, true)));
    }
    for (qsizetype r = 0; r < iTable.Rows.size() && error == LXW_NO_ERROR; ++r) {
        const TExportRow &row = iTable.Rows.at(r);
        const lxw_row_t line = lxw_row_t(r + 1);
        if (row.Group) {
            check(worksheet_write_string(sheet,
                                         line,
                                         0,
                                         row.GroupText.toUtf8().constData(),
                                         format(QString(), row.Level, true)));
            continue;
        }
        // A row shorter than the column list leaves its remaining cells unwritten; surplus values
        // are ignored.
        for (qsizetype c = 0; c < row.Values.size() && c < iTable.Columns.size(); ++c) {
            const TExportColumn &column = iTable.Columns.at(c);
            const int indent = iTable.Tree && c == 0 ? row.Level : 0;
            double number = 0;
            QString text;
            switch (SpreadsheetCell(row, c, column, number, text)) {
            case TSpreadsheetCell::Boolean:
                check(worksheet_write_boolean(sheet,
                                              line,
                                              lxw_col_t(c),
                                              row.Values.at(c).toBool(),
                                              format(QString(), indent, false)));
                break;
            case TSpreadsheetCell::Number:
                check(worksheet_write_number(
                    sheet, line, lxw_col_t(c), number, format(numberFormats.at(c), indent, false)));
                break;
            case TSpreadsheetCell::Text:
                check(worksheet_write_string(sheet,
                                             line,
                                             lxw_col_t(c),
                                             text.toUtf8().constData(),
                                             format(QString(), indent, false)));
                break;
            case TSpreadsheetCell::Empty:
                break;
            }
        }
    }
    // Needed after an error too, because closing also releases the workbook with its sheet and
    // formats.
    const lxw_error closed = workbook_close(workbook);
    check(closed);
    if (error != LXW_NO_ERROR) {
        oError = QString::fromUtf8(lxw_strerror(error));
        return false;
    }
    return true;
}

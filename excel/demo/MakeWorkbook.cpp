// morvex-make-workbook <description> <workbook.xlsx>: writes a workbook with the host's own
// writer from a text description, one cell a line, "<sheet>!<cell> <value>". The sheets come
// in the order the description first names them; a value that starts with "=" is a formula,
// one that reads as a number is a number, any other a text. Blank lines and "#" lines are
// skipped.

#include "platform/excel/HostFiles.h"
#include "platform/excel/HostModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

int Fail(const QString &iMessage)
{
    std::fprintf(stderr, "morvex-make-workbook: %s\n", qPrintable(iMessage));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return Fail(QStringLiteral("usage: morvex-make-workbook <description> <workbook.xlsx>"));

    QFile description(arguments.at(1));
    if (!description.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(QStringLiteral("cannot read %1: %2")
                        .arg(arguments.at(1), description.errorString()));

    const QFileInfo target(arguments.at(2));
    const TComPtr<THostApplication> host = TComPtr<THostApplication>::Adopt(new THostApplication);
    const auto book = TComPtr<THostWorkbook>::Adopt(
        new THostWorkbook(host.Get(), target.fileName(), target.absolutePath()));
    static const QRegularExpression line(QStringLiteral("^([^!]+)!([A-Z]+[0-9]+) (.*)$"));
    int number = 0;
    try {
        while (!description.atEnd()) {
            ++number;
            QString text = QString::fromUtf8(description.readLine());
            if (text.endsWith(u'\n'))
                text.chop(1);
            if (text.trimmed().isEmpty() || text.startsWith(u'#'))
                continue;
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch())
                return Fail(QStringLiteral("%1:%2: not \"<sheet>!<cell> <value>\"")
                                .arg(arguments.at(1))
                                .arg(number));
            THostWorksheet *sheet = book->FindSheet(match.captured(1));
            if (!sheet)
                sheet = book->AddWorksheet(match.captured(1));
            const TComPtr<IWorksheet> worksheet = TComPtr<IWorksheet>::Share(sheet);
            const TComPtr<IRange> cell = worksheet->Range(match.captured(2));
            const QString value = match.captured(3);
            bool isNumber = false;
            const double numeric = value.toDouble(&isNumber);
            if (value.startsWith(u'='))
                cell->SetFormula(value);
            else if (isNumber)
                cell->SetValue(numeric);
            else
                cell->SetValue(value);
        }
        if (book->Sheets().empty())
            return Fail(QStringLiteral("%1 describes no cell").arg(arguments.at(1)));
        book->SetActiveSheet(book->Sheets().front().Get());
        WriteWorkbookFile(*book.Get(), target.absoluteFilePath());
    } catch (const TExcelError &error) {
        return Fail(QStringLiteral("%1:%2: %3").arg(arguments.at(1)).arg(number).arg(
            QString::fromUtf8(error.what())));
    }
    book->Detach();
    return 0;
}

/*
 * Supplies awkward cell values for export tests and reads exported files back with programs
 * independent of the exporter. ReadWithPython runs one embedded script over a list of files and
 * returns their rows as JSON, keyed by path. ConvertWithCalc has LibreOffice import the files and
 * save them as ods, and returns where each result lies; those files can then go through
 * ReadWithPython with the Ods reader. Both take pairs of path and TReader, which selects the
 * script's reader function in one and Calc's import filter in the other. Both block until their
 * process ends or five minutes have passed.
 */
#include "tests/support/ExportReaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <limits>

// Values that an export can easily damage. The flag is true for texts starting with "=", "+", "-",
// "@" or a tab, and false for " =1+1", where a blank comes first. The text "-2" and the number
// -2.0 are both present, so a writer that confuses text with numbers shows up. The "long" text has
// five characters before its filling, hence the - 5: its length is exactly TrickyLongTextSize. The
// last entry is a null QVariant, not an empty text.
QList<TTrickyValue> TrickyValues()
{
    return {
        { "formula", QStringLiteral("=1+1"), true },
        { "link", QStringLiteral("=HYPERLINK(\"http://example.invalid/x\",\"click\")"), true },
        { "plus", QStringLiteral("+A1"), true },
        { "minus", QStringLiteral("-2"), true },
        { "at", QStringLiteral("@x"), true },
        { "tabfirst", QStringLiteral("\t=1+1"), true },
        { "blankfirst", QStringLiteral(" =1+1"), false },
        { "padded", QStringLiteral("  padded  ") },
        { "number", -2.0 },
        { "zeros", QStringLiteral("0012") },
        { "lf", QStringLiteral("line1\nline2") },
        { "crlf", QStringLiteral("line1\r\nline2") },
        { "tab", QStringLiteral("a\tb") },
        { "quote", QStringLiteral("say \"hi\"") },
        { "umlauts", QStringLiteral("Grüße Ärger") },
        { "cjk", QStringLiteral("中文字") },
        { "emoji", QStringLiteral("smile 😀") },
        { "long", QStringLiteral("long ") + QString(TrickyLongTextSize - 5, u'y') },
        { "bigint", TrickyBigInteger },
        { "nan", std::numeric_limits<double>::quiet_NaN() },
        { "empty", QVariant() },
    };
}

namespace {

// Python source, passed as it stands to the interpreter. Each reader returns rows of [kind, value]
// cells: "s" text, "n" number, "b" boolean, "f" formula, "e" empty. Numbers travel as text, so a
// NaN cannot break the JSON, but their spelling depends on the reader: xls gives "-2.0" for -2,
// while ods passes on the attribute from the file. The csv, tab, xml and html readers know only
// text. The ods reader caps a repeated cell at 1000 and drops empty cells and rows at the end.
// Keep the text ASCII, since it is converted with fromLatin1.
const char *ReaderScript = R"(
import sys, json

def cell(kind, value):
    return [kind, value]

def number(value):
    if isinstance(value, bool):
        return cell("b", str(value))
    return cell("n", repr(value))

def delimited(path, separator):
    import csv
    with open(path, encoding="utf-8-sig", newline="") as f:
        return [[cell("s", c) for c in row] for row in csv.reader(f, delimiter=separator)]

def xlsx(path):
    import openpyxl
    # Characters that XML cannot carry raw come as _xHHHH_ (a CR as _x000D_); openpyxl before
    # 3.1 leaves that to its caller.
    from openpyxl.utils.escape import unescape
    rows = []
    for row in openpyxl.load_workbook(path).active.iter_rows():
        cells = []
        for c in row:
            if c.value is None:
                cells.append(cell("e", ""))
            elif c.data_type == "f":
                cells.append(cell("f", str(c.value)))
            elif c.data_type in ("n", "b"):
                cells.append(number(c.value))
            else:
                cells.append(cell("s", unescape(str(c.value))))
        rows.append(cells)
    return rows

def ods(path):
    import zipfile
    import xml.etree.ElementTree as ET
    T = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    X = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
    O = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
    def text(element):
        out = element.text or ""
        for child in element:
            if child.tag == X + "s":
                out += " " * int(child.get(X + "c", "1"))
            elif child.tag == X + "tab":
                out += "\t"
            elif child.tag == X + "line-break":
                out += "\n"
            else:
                out += text(child)
            out += child.tail or ""
        return out
    with zipfile.ZipFile(path) as archive:
        root = ET.fromstring(archive.read("content.xml"))
    rows = []
    for row in root.find(".//" + T + "table").iter(T + "table-row"):
        cells = []
        for c in row:
            if c.tag != T + "table-cell":
                continue
            kind = c.get(O + "value-type")
            if c.get(T + "formula"):
                value = cell("f", c.get(T + "formula"))
            elif kind in ("float", "percentage", "currency"):
                value = cell("n", c.get(O + "value"))
            elif kind == "boolean":
                value = cell("b", c.get(O + "boolean-value"))
            elif kind is None:
                value = cell("e", "")
            else:  # a line break in a cell is a paragraph
                value = cell("s", "\n".join(text(p) for p in c.findall(X + "p")))
            # Empty cells to the end of the row come as one, repeated.
            cells.extend([value] * min(int(c.get(T + "number-columns-repeated", "1")), 1000))
        while cells and cells[-1][0] == "e":
            cells.pop()
        rows.append(cells)
    while rows and not rows[-1]:
        rows.pop()
    return rows

def xls(path):
    import xlrd
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    rows = []
    for r in range(sheet.nrows):
        cells = []
        for c in sheet.row(r):
            if c.ctype == xlrd.XL_CELL_TEXT:
                cells.append(cell("s", c.value))
            elif c.ctype == xlrd.XL_CELL_NUMBER:
                cells.append(number(c.value))
            elif c.ctype == xlrd.XL_CELL_BOOLEAN:
                cells.append(number(bool(c.value)))
            else:
                cells.append(cell("e", ""))
        rows.append(cells)
    return rows

def xml(path):
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    rows = [[cell("s", c.get("Caption")) for c in root.find("Columns")]]
    for r in root.find("Rows"):
        if r.tag == "Group":
            rows.append([cell("s", r.text or "")])
        else:
            rows.append([cell("s", c.text or "") for c in r])
    return rows

def html(path):
    from html.parser import HTMLParser
    class Reader(HTMLParser):
        def __init__(self):
            super().__init__()
            self.rows, self.text = [], None
        def handle_starttag(self, tag, attrs):
            if tag == "tr":
                self.rows.append([])
            elif tag in ("td", "th"):
                self.text = ""
            elif tag == "br" and self.text is not None:
                self.text += "\n"
        def handle_endtag(self, tag):
            if tag in ("td", "th"):
                self.rows[-1].append(cell("s", self.text))
                self.text = None
        def handle_data(self, data):
            if self.text is not None:
                self.text += data
    reader = Reader()
    with open(path, encoding="utf-8") as f:
        reader.feed(f.read())
    return reader.rows

readers = {"csv": lambda p: delimited(p, ","), "tab": lambda p: delimited(p, "\t"),
           "xlsx": xlsx, "xls": xls, "xml": xml, "html": html, "ods": ods}
result = {}
for path, kind in zip(sys.argv[1::2], sys.argv[2::2]):
    result[path] = readers[kind](path)
json.dump(result, sys.stdout)
)";

// The names must equal the keys of "readers" in ReaderScript; a name missing there ends the script
// with a KeyError, and with it the reading of all files in that call.
QString ReaderName(TReader iReader)
{
    switch (iReader) {
    case TReader::Csv:
        return QStringLiteral("csv");
    case TReader::Tab:
        return QStringLiteral("tab");
    case TReader::Xlsx:
        return QStringLiteral("xlsx");
    case TReader::Xls:
        return QStringLiteral("xls");
    case TReader::Xml:
        return QStringLiteral("xml");
    case TReader::Html:
        return QStringLiteral("html");
    case TReader::Ods:
        return QStringLiteral("ods");
    }
    return QString();
}

// Calc's import filter with its options: separator, text delimiter ("), character set (76:
// UTF-8; without it the byte-order mark is ignored and the locale's set garbles the text),
// first line; the rest as a user's default. Spreadsheet files are recognised by their content.
QString CalcFilter(TReader iReader)
{
    // The first number is the separator's character code: 44 for the comma, 9 for the tab. Readers
    // without a case of their own get an empty string, which makes ConvertWithCalc leave out the
    // filter option.
    switch (iReader) {
    case TReader::Csv:
        return QStringLiteral("Text - txt - csv (StarCalc):44,34,76,1");
    case TReader::Tab:
        return QStringLiteral("Text - txt - csv (StarCalc):9,34,76,1");
    case TReader::Html:
        return QStringLiteral("HTML (StarCalc)");
    default:
        return QString();
    }
}

// A new profile makes soffice run its graphics self-test first (ten seconds and more); a
// profile that has seen a later version skips it.
bool SeedCalcProfile(const QString &iProfile)
{
    // mkpath also succeeds when the directory is already there, so a work directory can be used
    // again.
    if (!QDir().mkpath(iProfile + QStringLiteral("/user")))
        return false;
    QFile file(iProfile + QStringLiteral("/user/registrymodifications.xcu"));
    // Opening for writing truncates an earlier file. The QFile is closed, and its buffer written
    // out, when the function returns, which is before soffice starts.
    return file.open(QIODevice::WriteOnly)
        && file.write(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
               "<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
               "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
               "</oor:items>\n")
        > 0;
}

} // namespace

// Returns an object that maps each path to its rows. One process reads all files, so a single
// unreadable file costs the whole result: the test is marked as failed but goes on, and the caller
// gets an empty object.
QJsonObject ReadWithPython(const QList<QPair<QString, TReader>> &iFiles)
{
    // With "-c" the script sees "-c" as argv[0], so the files start at argv[1] as alternating path
    // and reader name. For a.csv and b.xls the arguments are a.csv, csv, b.xls, xls, and the
    // script takes every second one from 1 and from 2.
    QStringList arguments { QStringLiteral("-c"), QString::fromLatin1(ReaderScript) };
    for (const auto &[path, reader] : iFiles)
        arguments << path << ReaderName(reader);
    QProcess python;
    // Debian's interpreter: the one that python3-openpyxl and python3-xlrd install into.
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    // waitForFinished is false both when the interpreter did not start and when 300000 ms ran out.
    // The exit status is tested before the code because the code means something only after a
    // normal exit.
    if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0) {
        // Matters only after a timeout; on a process that has already ended it does nothing.
        python.kill();
        ADD_FAILURE() << "python3 could not read the files: "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    // Python's json.dump escapes characters outside ASCII, so the output does not depend on the
    // locale. Output that is not a JSON object gives an empty object here.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Returns the ods path for each source path. On failure it returns an empty hash with the reason
// in oError and, unlike ReadWithPython, does not fail the test itself, so the caller must look at
// oError. On success oError is left as it was.
QHash<QString, QString> ConvertWithCalc(const QString &iWorkDir,
                                        const QList<QPair<QString, TReader>> &iFiles,
                                        QString &oError)
{
    const QDir work(iWorkDir);
    const QString profile = work.filePath(QStringLiteral("calc-profile"));
    const QString home = work.filePath(QStringLiteral("calc-home"));
    if (!SeedCalcProfile(profile) || !QDir().mkpath(home + QStringLiteral("/tmp"))) {
        oError = QStringLiteral("cannot make the LibreOffice profile in ") + iWorkDir;
        return {};
    }
    // Starts from the caller's environment so that PATH still finds soffice, then moves the home,
    // temporary and XDG directories into the work directory. The run thus neither reads nor
    // changes the user's own settings.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    for (const char *name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME" })
        environment.insert(QString::fromLatin1(name), home);

    // An --infilter option applies to a whole soffice call, so files are grouped by filter and
    // each group gets one run. For example, two csv files, an xlsx and an ods need two runs, not
    // four.
    QMap<QString, QStringList> byFilter;
    for (const auto &[path, reader] : iFiles)
        byFilter[CalcFilter(reader)].append(path);
    QHash<QString, QString> converted;
    int run = 0;
    for (auto it = byFilter.cbegin(); it != byFilter.cend(); ++it) {
        // Each run has its own output directory because the results keep only the base name:
        // data.csv and data.tab would both become data.ods. Within one run the base names must
        // differ, so data.xlsx and data.xls cannot be passed together.
        const QString out = work.filePath(QStringLiteral("converted/%1").arg(run++));
        // UserInstallation expects a file URL, not a plain path. The runs share this profile,
        // which works because each one is waited for before the next starts.
        QStringList arguments {
            QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
            QStringLiteral("--headless"),
            QStringLiteral("--norestore"),
            QStringLiteral("--nolockcheck"),
        };
        if (!it.key().isEmpty())
            arguments << QStringLiteral("--infilter=") + it.key();
        // The file paths go last, after the options, and it.value() appends all paths of the
        // group.
        arguments << QStringLiteral("--convert-to") << QStringLiteral("ods")
                  << QStringLiteral("--outdir") << out << it.value();
        QProcess soffice;
        soffice.setProcessEnvironment(environment);
        // Merged channels let readAll below return error output together with normal output for
        // the message.
        soffice.setProcessChannelMode(QProcess::MergedChannels);
        soffice.start(QStringLiteral("soffice"), arguments);
        // Bounded by the test's own time limit as well.
        if (!soffice.waitForFinished(300000) || soffice.exitStatus() != QProcess::NormalExit
            || soffice.exitCode() != 0) {
            // kill only sends the signal. Waiting afterwards makes sure that the process is gone
            // before its remaining output is read and the function returns. Files converted by
            // earlier runs are not reported.
            soffice.kill();
            soffice.waitForFinished();
            oError = QStringLiteral("soffice (libreoffice-calc-nogui) failed: ")
                + soffice.errorString() + u' ' + QString::fromUtf8(soffice.readAll());
            return {};
        }
        for (const QString &path : it.value()) {
            // completeBaseName removes only the last suffix, as soffice does when it names its
            // output: sales.2024.csv becomes sales.2024.ods.
            const QString target
                = QDir(out).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".ods"));
            // soffice can exit with code 0 without having written a file, so each target is
            // checked by itself.
            if (!QFileInfo::exists(target)) {
                oError = QStringLiteral("soffice did not convert ") + path + u' '
                    + QString::fromUtf8(soffice.readAll());
                return {};
            }
            converted.insert(path, target);
        }
    }
    return converted;
}

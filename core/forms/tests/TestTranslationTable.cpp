// The German table keeps up with the sources: every English text that the code hands to a
// translation function, and every caption of a form that translates itself, needs its entry.
//
// What counts as such a text (string literals only; texts built at run time are not seen):
// - the first argument of TranslateText, TranslateFormat, ShowMessageTranslated,
//   ShowMessageFormatted, AskTranslated, AskTranslatedCancel, AskFormatted, AskFormattedCancel:
//   key "cu" + the cleaned text in [1031];
// - the argument of TranslateIdentifier: key "cu" + the text as it stands in [1031];
// - the argument of TranslateDescription: key "wd" + the cleaned text in [1031] and in
//   [Custom Resource Strings] (the English description);
// - in a file that calls TranslateForm or TranslateFormExcept: the literals inside
//   setWindowTitle, setTitle, setTabText, addTab, addAction, addMenu, setHeaderLabels,
//   setHorizontalHeaderLabels, new QPushButton/QLabel/QCheckBox/QRadioButton/QGroupBox/
//   QToolBar/QMenu/QAction, and setText on a component named Label..., Button..., Check...,
//   Radio..., Group..., Menu..., Popup... (edits are data, not captions); and a literal that
//   follows a component name as the next argument, as in label("LabelOld", "Old Name").
// Captions handed on through other variables (a base class's constructor) are not seen.
// A text without letters needs nothing, nor does "OK" (the table has no entry for it: it reads
// the same in German). A line with the comment "// no translation" is left out, for other
// captions that must stay as written.
//
// The source folder comes from MORVEX_SOURCE_DIR (set by ctest, else compiled in). Tests,
// benchmarks, fuzz targets, the stand-in server and build folders are not walked.

#include "core/forms/StyleModule.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilTranslate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

namespace {

QString SourceDir()
{
    const QString fromEnvironment = qEnvironmentVariable("MORVEX_SOURCE_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(MORVEX_SOURCE_DIR);
}

enum TKeyKind { kText, kIdentifier, kDescription };

struct TFoundText
{
    QString File;
    int Line;
    QString Text;
    TKeyKind Kind;
};

// Blanks out comments (keeping line breaks), so that names in comments are not calls.
QString StripComments(const QString &iSource)
{
    QString out = iSource;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = Line;
                out[i] = u' ';
            } else if (c == u'/' && next == u'*') {
                state = Block;
                out[i] = u' ';
            } else if (c == u'"') {
                state = String;
            } else if (c == u'\'') {
                state = Char;
            }
            break;
        case Line:
            if (c == u'\n')
                state = Code;
            else
                out[i] = u' ';
            break;
        case Block:
            if (c == u'*' && next == u'/') {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
                state = Code;
            } else if (c != u'\n') {
                out[i] = u' ';
            }
            break;
        case String:
        case Char:
            if (c == u'\\')
                ++i;
            else if ((state == String && c == u'"') || (state == Char && c == u'\''))
                state = Code;
            else if (c == u'\n')
                state = Code; // a broken literal ends at the line
            break;
        }
    }
    return out;
}

// Reads one C++ string literal (with an optional u8/u/L/U prefix, adjacent literals joined)
// at ioPos; false when there is none.
bool ReadLiteral(const QString &iSource, qsizetype &ioPos, QString &oText)
{
    qsizetype pos = ioPos;
    bool any = false;
    QString text;
    while (true) {
        while (pos < iSource.size() && iSource.at(pos).isSpace())
            ++pos;
        qsizetype start = pos;
        for (const char *prefix : { "u8", "u", "L", "U" })
            if (QStringView(iSource).mid(start).startsWith(QLatin1String(prefix))
                && start + qsizetype(strlen(prefix)) < iSource.size()
                && iSource.at(start + qsizetype(strlen(prefix))) == u'"') {
                start += qsizetype(strlen(prefix));
                break;
            }
        if (start >= iSource.size() || iSource.at(start) != u'"')
            break;
        qsizetype i = start + 1;
        while (i < iSource.size() && iSource.at(i) != u'"' && iSource.at(i) != u'\n') {
            QChar c = iSource.at(i);
            if (c == u'\\' && i + 1 < iSource.size()) {
                const QChar e = iSource.at(++i);
                switch (e.unicode()) {
                case u'n':
                    text += u'\n';
                    break;
                case u't':
                    text += u'\t';
                    break;
                case u'r':
                    text += u'\r';
                    break;
                case u'x': {
                    qsizetype j = i + 1;
                    while (j < iSource.size() && j < i + 3 && isxdigit(iSource.at(j).toLatin1()))
                        ++j;
                    text += QChar(iSource.mid(i + 1, j - i - 1).toUInt(nullptr, 16));
                    i = j - 1;
                    break;
                }
                default:
                    text += e;
                }
            } else {
                text += c;
            }
            ++i;
        }
        if (i >= iSource.size() || iSource.at(i) != u'"')
            return false;
        pos = i + 1;
        any = true;
        // A user-defined literal suffix such as _s.
        while (pos < iSource.size()
               && (iSource.at(pos).isLetterOrNumber() || iSource.at(pos) == u'_'))
            ++pos;
    }
    if (!any)
        return false;
    ioPos = pos;
    oText = text;
    return true;
}

// The literal at ioPos, looking through QStringLiteral("..."), QString("...") and the like.
bool ReadArgument(const QString &iSource, qsizetype &ioPos, QString &oText)
{
    static const QRegularExpression wrapper(
        QStringLiteral("\\G\\s*(QStringLiteral|QString|QString::fromUtf8|QString::fromLatin1|"
                       "QLatin1String|QLatin1StringView|QStringView|tr)\\s*\\("));
    qsizetype pos = ioPos;
    const QRegularExpressionMatch match = wrapper.match(iSource, pos);
    if (match.hasMatch())
        pos = match.capturedEnd();
    if (!ReadLiteral(iSource, pos, oText))
        return false;
    ioPos = pos;
    return true;
}

// The position after the parenthesis that closes the one just before iPos.
qsizetype CallEnd(const QString &iSource, qsizetype iPos)
{
    int depth = 1;
    for (qsizetype i = iPos; i < iSource.size(); ++i) {
        const QChar c = iSource.at(i);
        if (c == u'"') {
            for (++i; i < iSource.size() && iSource.at(i) != u'"' && iSource.at(i) != u'\n'; ++i)
                if (iSource.at(i) == u'\\')
                    ++i;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return i;
        }
    }
    return iSource.size();
}

int LineAt(const QString &iSource, qsizetype iPos)
{
    return int(QStringView(iSource).left(iPos).count(u'\n')) + 1;
}

void ScanFile(const QString &iPath, const QString &iRelative, QList<TFoundText> &ioFound)
{
    QFile file(iPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString raw = QString::fromUtf8(file.readAll());
    const QStringList rawLines = raw.split(u'\n');
    const QString source = StripComments(raw);
    auto add = [&](qsizetype iPos, const QString &iText, TKeyKind iKind) {
        const int line = LineAt(source, iPos);
        if (rawLines.value(line - 1).contains(QLatin1String("// no translation")))
            return;
        if (!iText.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))
            || iText == QLatin1String("OK"))
            return;
        ioFound.append({ iRelative, line, iText, iKind });
    };

    static const QRegularExpression first(
        QStringLiteral("\\b(TranslateText|TranslateFormat|ShowMessageTranslated|"
                       "ShowMessageFormatted|AskTranslated|"
                       "AskTranslatedCancel|AskFormatted|AskFormattedCancel|TranslateIdentifier|"
                       "TranslateDescription)\\s*\\("));
    for (auto it = first.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype pos = match.capturedEnd();
        QString text;
        if (!ReadArgument(source, pos, text))
            continue;
        const QString name = match.captured(1);
        add(match.capturedStart(),
            text,
            name == QLatin1String("TranslateIdentifier")        ? kIdentifier
                : name == QLatin1String("TranslateDescription") ? kDescription
                                                                : kText);
    }

    static const QRegularExpression translatesForm(
        QStringLiteral("\\bTranslateForm(Except)?\\s*\\((?!\\s*QWidget)"));
    if (!translatesForm.match(source).hasMatch())
        return;
    static const QRegularExpression captions(QStringLiteral(
        "(\\b(setWindowTitle|setTitle|setTabText|addTab|addAction|addMenu|setHeaderLabels|"
        "setHorizontalHeaderLabels)|\\bnew\\s+(QPushButton|QLabel|QCheckBox|QRadioButton|"
        "QGroupBox|QToolBar|QMenu|QAction)|\\b(Label|Button|Check|Radio|Group|Menu|Popup)\\w*\\s*->"
        "\\s*setText)\\s*\\("));
    static const QRegularExpression namedCaption(QStringLiteral(
        "[(,]\\s*(QStringLiteral\\(\\s*)?\"(Label|Button|Check|Radio|Group|Menu|Popup|Tab|Page|Bar)"
        "\\w*\"\\s*\\)?\\s*,"));
    for (auto it = namedCaption.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype pos = match.capturedEnd();
        QString text;
        if (ReadArgument(source, pos, text))
            add(match.capturedEnd(), text, kText);
    }
    for (auto it = captions.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qsizetype end = CallEnd(source, match.capturedEnd());
        for (qsizetype pos = match.capturedEnd(); pos < end; ++pos) {
            QString text;
            qsizetype at = pos;
            if (source.at(pos) == u'"' && ReadLiteral(source, at, text)) {
                add(pos, text, kText);
                pos = at - 1;
            }
        }
    }
}

QList<TFoundText> ScanSources(const QString &iRoot)
{
    static const QStringList skipped = { "tests", "bench", "fuzz", "server", ".git" };
    QList<TFoundText> found;
    const QDir root(iRoot);
    QDirIterator it(iRoot, { "*.cpp", "*.h" }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        const QStringList parts = relative.split(u'/');
        bool skip = false;
        for (const QString &part : parts.mid(0, parts.size() - 1))
            if (skipped.contains(part) || part.startsWith(QLatin1String("build")))
                skip = true;
        if (!skip)
            ScanFile(path, relative, found);
    }
    return found;
}

QString KeyOf(const TFoundText &iFound)
{
    switch (iFound.Kind) {
    case kIdentifier:
        return QStringLiteral("cu") + iFound.Text;
    case kDescription:
        return QStringLiteral("wd") + CleanTranslationKey(iFound.Text);
    case kText:
    default:
        return QStringLiteral("cu") + CleanTranslationKey(iFound.Text);
    }
}

TEST(TranslationTableTest, EveryTranslatedTextOfTheSourcesHasAGermanEntry)
{
    TStyleModuleForm module;
    const TTranslationTable &table = module.Localizer->Table();
    ASSERT_GE(table.LanguageCount(), 1);
    ASSERT_EQ(table.LanguageLocale(0), 1031);

    const QList<TFoundText> found = ScanSources(SourceDir());
    ASSERT_FALSE(found.isEmpty()) << "no translated text found under " << SourceDir().toStdString();
    QStringList missing;
    for (const TFoundText &text : found) {
        const QString key = KeyOf(text);
        QString where
            = QStringLiteral("%1:%2: \"%3\"").arg(text.File).arg(text.Line).arg(text.Text);
        if (!table.FindLanguage(0, key, nullptr))
            missing.append(QStringLiteral("%1 needs %2 in [1031]").arg(where, key));
        if (text.Kind == kDescription && !table.FindCustom(key, nullptr))
            missing.append(
                QStringLiteral("%1 needs %2 in [Custom Resource Strings]").arg(where, key));
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty())
        << "Texts without an entry in core/logic/resources/CXLOCALIZATION.ini:\n"
        << missing.join(u'\n').toStdString();
}

TEST(TranslationTableTest, TheScannerSeesWhatItShould)
{
    // A small source in the shapes the code uses; what the scanner misses, the check misses.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("core/WinSample.cpp"));
    QDir(dir.path()).mkpath("core");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(
// TranslateText("in a comment")
/* ShowMessageTranslated("in a block comment") */
void Sample(QWidget *iForm, QString iName)
{
    ShowMessageTranslated("Name is empty.");
    AskFormattedCancel(QStringLiteral("Delete \"%s\"?"), {iName}, true);
    TranslateText(iName);
    TranslateText(u"Two "
                  u"parts"_s);
    TranslateIdentifier("AcceptCharSet");
    TranslateDescription(QString("Command Input"));
    iForm->setWindowTitle(QStringLiteral("Settings"));
    LabelName->setText("Name:");
    EditName->setText("a value");
    ButtonOk->setText("OK");
    ButtonHelp->setText("F1"); // no translation
    auto *label = MakeLabel(iForm, QStringLiteral("LabelOld"), QStringLiteral("Old Name"));
    auto *tree = new QTreeWidget(iForm);
    tree->setHeaderLabels({"Kind", "Caption"});
    TranslateForm(iForm);
    TranslateText("123 + 456");
}
)");
    file.close();
    QFile skipped(dir.filePath("core/tests/TestSample.cpp"));
    QDir(dir.path()).mkpath("core/tests");
    ASSERT_TRUE(skipped.open(QIODevice::WriteOnly));
    skipped.write("TranslateText(\"only in a test\");\n");
    skipped.close();

    QStringList seen;
    for (const TFoundText &text : ScanSources(dir.path()))
        seen.append(QStringLiteral("%1 %2").arg(text.Line).arg(KeyOf(text)));
    QStringList expected { "6 cuName_is_empty",  "7 cuDelete_s_",      "9 cuTwo_parts",
                           "11 cuAcceptCharSet", "12 wdCommand_Input", "13 cuSettings",
                           "14 cuName_",         "18 cuOld_Name",      "20 cuKind",
                           "20 cuCaption" };
    seen.sort();
    expected.sort();
    EXPECT_EQ(seen, expected);
}

TEST(TranslationTableTest, TableFileKeepsItsFormat)
{
    QFile file(QDir(SourceDir()).filePath("core/logic/resources/CXLOCALIZATION.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray data = file.readAll();

    // Saved by an editor as UTF-8, umlauts turn into two characters each.
    bool high = false;
    for (char c : data)
        high = high || uchar(c) >= 0x80;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8(data);
    EXPECT_FALSE(high && !utf8.hasError()) << "the table reads as UTF-8; it must be Windows-1252";
    EXPECT_FALSE(data.startsWith("\xEF\xBB\xBF")) << "byte-order mark";

    QStringList problems;
    const QList<QByteArray> lines = data.split('\n');
    QSet<QString> keys;
    QString section;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        if (i + 1 < lines.size() && !line.endsWith('\r'))
            problems.append(QStringLiteral("line %1: not ended by CR LF").arg(i + 1));
        const QString text = TTranslationTable::DecodeWindows1252(line).trimmed();
        if (text.isEmpty() || text.startsWith(u';'))
            continue;
        if (text.startsWith(u'[')) {
            section = text;
            continue;
        }
        const qsizetype equals = text.indexOf(u'=');
        if (equals <= 0) {
            problems.append(QStringLiteral("line %1: no key").arg(i + 1));
            continue;
        }
        const QString value = text.mid(equals + 1);
        // Reading cuts the first and last character unseen: a missing quote loses a letter.
        if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
            problems.append(QStringLiteral("line %1: value not in double quotes").arg(i + 1));
        const QString key = section + text.left(equals).trimmed().toLower();
        if (keys.contains(key))
            problems.append(QStringLiteral("line %1: key repeated in its section").arg(i + 1));
        keys.insert(key);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

} // namespace

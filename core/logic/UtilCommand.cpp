/*
 * Sends a command's input lines over the program's connection and keeps what comes back: output
 * lines, statistic lines and the result table. The Run overloads prepare the input and the message
 * flag and end in Send, which times the call and reports a failure. Two helpers carry files as
 * base64: one appends to the input and so belongs before a run, the other decodes the table and so
 * belongs after it.
 */
#include "core/logic/UtilCommand.h"

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnection.h"
#include "core/logic/UtilVariant.h"
#include "core/logic/UtilClientPolicy.h"
#include "core/logic/UtilMessageSink.h"
#include "core/logic/UtilTranslate.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>

namespace {
const QString ClientMilliseconds = QStringLiteral("Client Milliseconds");
const QString ServerMilliseconds = QStringLiteral("Server Milliseconds");

// 57 bytes of file give one line of 76 base64 characters.
constexpr qsizetype Base64LineLength = 76;

QString FileError(const QString &iFile, const QString &iReason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(iFile), iReason);
}
} // namespace

TCommand::TCommand(bool iNeedUid, QObject *iOwner)
    : QObject(iOwner)
    , FTable(std::make_unique<TCommandTable>())
    , FNeedUid(iNeedUid)
{
}

TCommand::~TCommand() = default;

void TCommand::Clear()
{
    FInput.clear();
    FOutput.clear();
    FStatistic.clear();
    FTable->Clear();
}

void TCommand::AssignInput(const QStringList &iInput)
{
    // The pair CR LF stands first, so that "a\r\nb" gives two lines; matched as two single breaks
    // it would leave an empty line between them.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    FInput.clear();
    for (const QString &line : iInput)
        FInput += line.split(lineBreak);
}

bool TCommand::Run()
{
    return Run(true);
}

bool TCommand::Run(const QString &iInput, bool iMessage)
{
    // The text stays one entry, even with line breaks in it; the list overload splits them.
    FInput = QStringList { iInput };
    return Run(iMessage);
}

bool TCommand::Run(const QStringList &iInput, bool iMessage)
{
    AssignInput(iInput);
    return Run(iMessage);
}

bool TCommand::Run(bool iMessage)
{
    QString error;
    return Run(iMessage, error);
}

bool TCommand::Run(const QString &iInput)
{
    return Run(iInput, true);
}

bool TCommand::Run(const QStringList &iInput)
{
    return Run(iInput, true);
}

bool TCommand::Run(bool iMessage, QString &iError)
{
    return Send(iMessage, iError);
}

bool TCommand::Send(bool iMessage, QString &iError)
{
    iError.clear();
    const bool console = ConsoleVariant();
    QElapsedTimer timer;
    timer.start();
    // The console shows the wait cursor while the server works.
    const bool wait
        = console && qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
    if (wait)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    bool sent = false;
    if (TConnection *connection = ClientConnection()) {
        sent = connection->Send(FInput, FOutput, FStatistic, *FTable, FNeedUid, iError);
    } else {
        // Drops the results of an earlier run, so that they can't be taken for the reply to this
        // one. The input stays.
        FOutput.clear();
        FStatistic.clear();
        FTable->Clear();
        iError = console ? QStringLiteral("Error: Not connected.")
                         : TranslateText(QStringLiteral("Not connected."));
    }
    // Restored before a failure is reported, so that the message doesn't appear under the wait
    // cursor.
    if (wait)
        QGuiApplication::restoreOverrideCursor();
    if (sent) {
        AddClientMilliseconds(timer.elapsed());
        return true;
    }
    // The connection has worded its own texts already.
    if (iMessage)
        ReportMessage(iError);
    return false;
}

void TCommand::AddClientMilliseconds(qint64 iMilliseconds)
{
    const QString line = ClientMilliseconds + u'=' + QString::number(iMilliseconds);
    for (qsizetype i = 0; i < FStatistic.size(); ++i) {
        const QString &statistic = FStatistic.at(i);
        // Without "=" indexOf gives -1 and left(-1) the whole line, so a bare name matches too.
        const QString name = statistic.left(statistic.indexOf(u'='));
        if (name.compare(ServerMilliseconds, Qt::CaseInsensitive) == 0) {
            // With "Server Milliseconds=12" at index 3 the client's line lands at 4. The return
            // keeps it to the first match.
            FStatistic.insert(i + 1, line);
            return;
        }
    }
    FStatistic.append(line);
}

bool TCommand::Success()
{
    if (FOutput.isEmpty()) {
        // The line goes into the output itself, so a second call finds it, compares it with "OK"
        // and gives false again.
        FOutput.append(QStringLiteral("Output is empty."));
        return false;
    }
    return FOutput.first() == QLatin1String("OK");
}

bool TCommand::FileToBase64(const QString &iFile, QString &iError)
{
    iError.clear();
    QFile file(iFile);
    if (!file.open(QIODevice::ReadOnly)) {
        iError = FileError(iFile, file.errorString());
        return false;
    }
    const QByteArray content = file.readAll();
    // readAll can't signal an error through its result, so the file's state is checked before the
    // first line is appended.
    if (file.error() != QFileDevice::NoError) {
        iError = FileError(iFile, file.errorString());
        return false;
    }
    const QByteArray base64 = content.toBase64();
    // A file of 100 bytes becomes 136 characters, so lines of 76 and 60; an empty file appends
    // nothing.
    for (qsizetype pos = 0; pos < base64.size(); pos += Base64LineLength)
        FInput.append(QStringLiteral("TEXT=")
                      + QString::fromLatin1(base64.mid(pos, Base64LineLength)));
    return true;
}

bool TCommand::Base64ToFile(const QString &iFile, QString &iError)
{
    iError.clear();
    qint32 field = -1;
    if (!FTable->FindFieldIndex(QStringLiteral("Text"), field)) {
        iError = TranslateText(QStringLiteral("The reply holds no file."));
        return false;
    }
    QByteArray text;
    // The pieces are joined before decoding, because a record may end inside a group of four
    // characters.
    for (qint32 record = 0; record < FTable->RecordCount(); ++record) {
        const QVariant value = FTable->GetValue(record, field);
        if (!VarIsClear(value))
            text += value.toString().toLatin1();
    }
    // Line breaks and blanks between the pieces are not part of the content.
    text.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
    // With this option a foreign character fails the decoding instead of being skipped, which is
    // why breaks and blanks had to go first.
    const auto decoded
        = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        iError = TranslateText(QStringLiteral("The file's text is not valid base64."));
        return false;
    }
    // QSaveFile writes to a temporary file and replaces iFile in commit; leaving before that keeps
    // the old content.
    QSaveFile file(iFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(*decoded) != (*decoded).size()
        || !file.commit()) {
        iError = FileError(iFile, file.errorString());
        return false;
    }
    return true;
}

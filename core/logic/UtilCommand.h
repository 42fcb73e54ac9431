#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class TCommandTable;

// One server command: the input script, the output and statistic lines of its
// last run and its result table. Runs go through the program's one connection
// (ClientConnection). Nothing of a command is stored in a workspace text: a
// consolidation's Command writes no line, and "Command." lines are read as
// unknown properties and skipped.
class TCommand : public QObject
{
public:
    // iNeedUid: the command needs an open session (false only for the logon).
    explicit TCommand(bool iNeedUid, QObject *iOwner = nullptr);
    ~TCommand() override;

    void Clear();

    // Each gives true when the server accepted the command. With iMessage a
    // failure is shown through the message sink.
    bool Run();
    bool Run(bool iMessage);
    bool Run(const QString &iInput, bool iMessage);
    bool Run(const QStringList &iInput, bool iMessage);
    // Without this, a string literal would pick Run(bool).
    bool Run(const char *iInput, bool iMessage) { return Run(QString::fromUtf8(iInput), iMessage); }
    bool Run(const QString &iInput);
    bool Run(const QStringList &iInput);
    bool Run(const char *iInput) { return Run(QString::fromUtf8(iInput)); }
    bool Run(bool iMessage, QString &iError);

    // True when the first output line is exactly "OK". An empty output gets the
    // line "Output is empty." and gives false.
    bool Success();

    // Appends the file's content as "TEXT=" lines of base64 (76 characters each).
    // False with the reason, and nothing appended, when the file cannot be read.
    bool FileToBase64(const QString &iFile, QString &iError);
    // Writes the base64 text of the table's "Text" field, joined over all
    // records, to iFile. False with the reason when the reply holds no "Text"
    // field, the text does not decode or the file cannot be written; the file is
    // then left as it was.
    bool Base64ToFile(const QString &iFile, QString &iError);

    QStringList &Input() { return FInput; }
    const QStringList &Input() const { return FInput; }
    void SetInput(const QStringList &iInput) { FInput = iInput; }
    QStringList &Output() { return FOutput; }
    const QStringList &Output() const { return FOutput; }
    void SetOutput(const QStringList &iOutput) { FOutput = iOutput; }
    QStringList &Statistic() { return FStatistic; }
    const QStringList &Statistic() const { return FStatistic; }
    void SetStatistic(const QStringList &iStatistic) { FStatistic = iStatistic; }
    TCommandTable &Table() const { return *FTable; }
    QString StringTag() const { return FStringTag; }
    void SetStringTag(const QString &iStringTag) { FStringTag = iStringTag; }
    bool NeedUid() const { return FNeedUid; }

private:
    bool Send(bool iMessage, QString &iError);
    // "Client Milliseconds=" after the first "Server Milliseconds" line, else at
    // the end.
    void AddClientMilliseconds(qint64 iMilliseconds);
    // The lines of iInput copied as text: a line break inside an entry starts a
    // new line.
    void AssignInput(const QStringList &iInput);

    QStringList FInput;
    QStringList FOutput;
    QStringList FStatistic;
    std::unique_ptr<TCommandTable> FTable; // Owned.
    QString FStringTag;
    bool FNeedUid = true;
};

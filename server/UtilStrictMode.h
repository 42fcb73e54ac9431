#pragma once

#include "server/UtilRequestScript.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <mutex>

// Strict mode: the stand-in refuses every request that the clients should never send, so that
// client tests notice a wrong header, bracket, key or session line at once. The refusal is
// "Error: Strict: <reason>" and "Command: <words>".
namespace MorvexServer {

using THeaderList = QList<QPair<QString, QString>>;

// How the clients write a key's value.
enum class TKeyForm {
    Bracketed, // every dotted or comma-separated part in "[" "]": "[Region].[DE]"
    Bare, // no brackets: "DIMENSION=Region", "LEVEL=0"
    BracketName, // each part bracketed, or bare when shorter than 2 characters: "[Region].X"
    Free, // anything: free text, passwords, visual inputs
    BracketedOrBare, // a command with two variants that the test has not named
};

struct TStrictKey
{
    QString Key; // upper case
    TKeyForm Form;
};

// A variant of a command whose variants bracket one key differently.
struct TStrictVariant
{
    QString Name;
    QString Key;
    TKeyForm Form;
};

struct TStrictCommand
{
    QString Words;
    QList<TStrictKey> Keys;
    QList<TStrictVariant> Variants;

    const TStrictKey *FindKey(const QString &iKey) const;
    const TStrictVariant *FindVariant(const QString &iName) const;
};

// Every command the clients send, with its keys and their forms.
const QList<TStrictCommand> &StrictCommands();
const TStrictCommand *FindStrictCommand(const QString &iCommandKey);

// The reason the request breaks a strict rule, or an empty text. iScript is the parsed body,
// which may stop at a line without "=". iHeaders null means no HTTP headers to check (a call
// in the same process). iVariant names the command's variant, or is empty.
QString StrictReason(const QByteArray &iBody,
                     const THeaderList *iHeaders,
                     const TRequestScript &iScript,
                     bool iNeedsSession,
                     const QString &iVariant);

// Whether strict mode is on and which variants tests have named; thread-safe.
class TStrictMode
{
public:
    // The start-up setting, which Reset restores.
    void SetDefault(bool iOn);
    void SetOn(bool iOn) { FOn = iOn; }
    bool IsOn() const { return FOn; }
    // An empty variant forgets the command's variant. False for an unknown command or variant.
    bool SetVariant(const QString &iCommand, const QString &iVariant, QString &oError);
    QString Variant(const QString &iCommandKey) const;
    // Back to the start-up setting, no variants.
    void Reset();

private:
    std::atomic<bool> FOn = false;
    bool FDefault = false;
    mutable std::mutex FMutex;
    QMap<QString, QString> FVariants;
};

} // namespace MorvexServer

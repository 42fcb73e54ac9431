/*
 * Translates input kinds and parts to texts, and kinds also back from text and on to command
 * words. One table indexed by the kind's ordinal serves both directions, so a kind's text and
 * command cannot drift apart. Parts have no table, only a switch.
 */
#include "workspace/UtilInput.h"

#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"

#include <iterator>

namespace {

// One row per kind. Several rows share a command word, so a word alone does not lead back to its
// kind.
struct TInputKindInfo
{
    const char *Text;
    const char *Command; // null: no command
    bool Create;
};

// By ordinal of TInputKind.
constexpr TInputKindInfo InputKinds[] = {
    { "None", nullptr, false },
    { "Record", "VALUE", false },
    { "Distribution", "DISTRIBUTION", false },
    { "DistributionCreateItems", "DISTRIBUTION", true },
    { "EqualValue", "VALUE", false },
    { "EqualValueCreateItems", "VALUE", true },
    { "Factor", "FACTOR", false },
    { "Percent", "PERCENT", false },
    { "TargetValue", "TARGET", false },
};
// Rows are found by position, so a kind added before the last one without its row stops the build
// here.
static_assert(std::size(InputKinds) == size_t(ikTargetValue) + 1);

const TInputKindInfo *KindInfo(TInputKind iKind)
{
    // The cast turns a negative value into a very large one, so this single comparison covers both
    // ends of the range.
    return size_t(iKind) < std::size(InputKinds) ? &InputKinds[iKind] : nullptr;
}

} // namespace

QString InputKindToText(TInputKind iKind)
{
    const TInputKindInfo *info = KindInfo(iKind);
    return QString::fromLatin1(info ? info->Text : "None");
}

QString InputPartToText(TInputPart iPart)
{
    switch (iPart) {
    case ipRecord:
        return QStringLiteral("Record");
    case ipSum:
        return QStringLiteral("Sum");
    case ipRecordSum:
        return QStringLiteral("RecordSum");
    default:
        return QStringLiteral("None");
    }
}

bool TextToInputKind(const QString &iText, TInputKind &oKind, QString &oError)
{
    oError.clear();
    // Both sides are upper-cased, so " targetvalue " becomes "TARGETVALUE" and matches row 8.
    // Empty text matches no row and fails, while "None" is found as row 0 and succeeds.
    const QString key = TrimText(iText).toUpper();
    for (size_t i = 0; i < std::size(InputKinds); ++i) {
        if (key == QString::fromLatin1(InputKinds[i].Text).toUpper()) {
            oKind = TInputKind(i);
            return true;
        }
    }
    oError = TranslateText(QStringLiteral("Invalid input kind."));
    return false;
}

bool InputKindToCommand(TInputKind iKind, QString &oWord, bool &oCreate)
{
    oWord.clear();
    oCreate = false;
    const TInputKindInfo *info = KindInfo(iKind);
    if (!info || !info->Command)
        return false;
    oWord = QString::fromLatin1(info->Command);
    oCreate = info->Create;
    return true;
}

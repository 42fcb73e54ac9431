/*
 * Keeps the ownership tree and name index of components, turns free text into component names,
 * converts attribute texts and holds a bucketed name table. A component's owner pointer, the
 * owner's list and the owner's name index describe one relation, so SetName, InsertComponent and
 * RemoveComponent keep them in step. Edited names pass from ValidateEditedName through
 * SetComponentName to SetName, which decides on syntax and duplicates. Teardown runs from Free
 * down through the owned components, while shared flags tell guards that an object is going.
 */
#include "core/logic/UtilNames.h"

#include "core/logic/UtilString.h"
#include "core/logic/UtilTranslate.h"

namespace {

bool IsNameChar(QChar iChar)
{
    const char16_t c = iChar.unicode();
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')
        || c == u'_';
}

bool IsDigitChar(QChar iChar)
{
    return iChar.unicode() >= u'0' && iChar.unicode() <= u'9';
}

// Whether a component of iOwner other than iSelf bears iName (case ignored).
bool HasOtherNamed(const TComponent *iOwner, const QString &iName, const TComponent *iSelf)
{
    if (!iOwner || iName.isEmpty())
        return false;
    const TComponent *component = iOwner->FindComponent(iName);
    return component && component != iSelf;
}

// Names are identifiers (ASCII), so case folding compares them as QString::compare ignoring
// case does.
QString FoldedName(const QString &iName)
{
    return iName.toCaseFolded();
}

} // namespace

// TPersistent

TPersistent::~TPersistent()
{
    // For an object not marked earlier, this is the moment its guards turn null; the flag outlives
    // the object because the guards share it.
    MarkGone();
}

std::shared_ptr<const TLiveness> TPersistent::Liveness() const
{
    // The flag starts from IsTearingDown, so a guard made during teardown reads null at once.
    if (!FLiveness)
        FLiveness = std::make_shared<TLiveness>(TLiveness { IsTearingDown() });
    return FLiveness;
}

void TPersistent::MarkGone() const
{
    if (FLiveness)
        FLiveness->Gone = true;
}

// TComponent

TComponent::TComponent(TComponent *iOwner)
{
    if (iOwner) {
        FOwner = iOwner;
        iOwner->FComponents.append(this);
    }
}

TComponent::~TComponent()
{
    // Free has emptied the list already; this only covers what a descendant's destructor
    // created after that.
    Destroying();
    FreeComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Free(TComponent *iComponent)
{
    // A second Free, for example from a BeforeDestruction override, must not delete the object
    // twice; the call that set FFreeing finishes the work.
    if (!iComponent || iComponent->FFreeing)
        return;
    iComponent->FFreeing = true;
    iComponent->Destroying();
    iComponent->BeforeDestruction();
    iComponent->FreeComponents();
    delete iComponent;
}

void TComponent::FreeComponents()
{
    // The newest first; each leaves the list by itself.
    while (!FComponents.isEmpty()) {
        TComponent *component = FComponents.last();
        if (component->FFreeing) { // its own Free is under way further up
            // Free would return without removing it, and the loop would not end; its destructor
            // later finds no owner to leave.
            RemoveComponent(component);
            continue;
        }
        Free(component);
    }
}

QString TComponent::ClassName() const
{
    return QString::fromLatin1(MetaObject()->className());
}

void TComponent::Destroying()
{
    if (FDestroying)
        return;
    FDestroying = true;
    MarkGone();
    for (TComponent *component : std::as_const(FComponents))
        component->Destroying();
}

bool TComponent::SetName(const QString &iName, QString &oError)
{
    oError.clear();
    if (iName == FName)
        return true;
    if (!IsComponentIdentifier(iName)) {
        oError = QStringLiteral("''%1'' is not a valid component name").arg(iName);
        return false;
    }
    // A change of case only, such as "items" to "Items", cannot clash, since the index already
    // holds this component under that key.
    if (FName.compare(iName, Qt::CaseInsensitive) != 0 && HasOtherNamed(FOwner, iName, this)) {
        oError = QStringLiteral("A component named %1 already exists").arg(iName);
        return false;
    }
    // The old key goes before the new one is added: "items" and "Items" fold to the same key, and
    // the reverse order would remove the fresh entry.
    if (FOwner) {
        if (!FName.isEmpty())
            FOwner->FNameIndex.remove(FoldedName(FName));
        if (!iName.isEmpty())
            FOwner->FNameIndex.insert(FoldedName(iName), this);
    }
    FName = iName;
    return true;
}

TComponent *TComponent::Components(int iIndex) const
{
    return iIndex >= 0 && iIndex < FComponents.size() ? FComponents.at(iIndex) : nullptr;
}

TComponent *TComponent::FindComponent(const QString &iName) const
{
    if (iName.isEmpty())
        return nullptr;
    return FNameIndex.value(FoldedName(iName));
}

bool TComponent::InsertComponent(TComponent *iComponent, QString &oError)
{
    oError.clear();
    if (!iComponent || iComponent == this || iComponent->FOwner == this)
        return iComponent != this;
    // Without this walk a component could end up below its own descendant, and following the
    // owners, here or in TGuarded, would never end.
    for (const TComponent *owner = this; owner; owner = owner->FOwner) {
        if (owner == iComponent) // would own itself
            return false;
    }
    if (FindComponent(iComponent->FName)) {
        oError = QStringLiteral("A component named %1 already exists").arg(iComponent->FName);
        return false;
    }
    // The refusals lie above, so a failed call leaves both owners as they were. The old owner lets
    // go first, because RemoveComponent tests FOwner and clears it.
    if (iComponent->FOwner)
        iComponent->FOwner->RemoveComponent(iComponent);
    iComponent->FOwner = this;
    FComponents.append(iComponent);
    if (!iComponent->FName.isEmpty())
        FNameIndex.insert(FoldedName(iComponent->FName), iComponent);
    return true;
}

void TComponent::RemoveComponent(TComponent *iComponent)
{
    if (iComponent && iComponent->FOwner == this) {
        FComponents.removeOne(iComponent);
        if (!iComponent->FName.isEmpty())
            FNameIndex.remove(FoldedName(iComponent->FName));
        iComponent->FOwner = nullptr;
    }
}

// Name rules

bool IsComponentIdentifier(const QString &iName)
{
    if (iName.isEmpty())
        return true;
    if (IsDigitChar(iName.at(0)))
        return false;
    for (QChar c : iName) {
        if (!IsNameChar(c))
            return false;
    }
    return true;
}

// Spells out umlauts, drops characters outside the identifier set and then cuts leading digits:
// "1. Größe 2" becomes "1Groesse2", then "Groesse2". The digits go last, since dropping a blank or
// dot can bring a digit to the front. The result may be empty.
QString CleanComponentName(const QString &iText)
{
    static const struct
    {
        const char16_t *From;
        const char16_t *To;
    } umlauts[] = { { u"Ä", u"Ae" }, { u"ä", u"ae" }, { u"Ö", u"Oe" }, { u"ö", u"oe" },
                    { u"Ü", u"Ue" }, { u"ü", u"ue" }, { u"ß", u"ss" } };
    QString text = iText;
    for (const auto &umlaut : umlauts)
        text.replace(QString::fromUtf16(umlaut.From), QString::fromUtf16(umlaut.To));

    QString result;
    result.reserve(text.size());
    for (QChar c : std::as_const(text)) {
        if (IsNameChar(c))
            result.append(c);
    }
    qsizetype digits = 0;
    while (digits < result.size() && IsDigitChar(result.at(digits)))
        ++digits;
    return result.mid(digits);
}

// Tests characters only: the empty text and "1a" pass here, and SetName is what refuses the
// leading digit.
bool IsValidComponentName(const QString &iText)
{
    for (QChar c : iText) {
        if (!IsNameChar(c))
            return false;
    }
    return true;
}

// Trailing digits are cut so that numbering starts from the stem: "Items12" gives "Items" or, if
// the owner has that, the first free one of "Items1", "Items2" and so on. A text that leaves
// nothing, such as "2024", falls back to the class name without its first character, so "TItems"
// gives "Items". Without an owner the stem is returned unnumbered.
QString
CreateComponentName(const QString &iClassName, const QString &iText, const TComponent *iOwner)
{
    QString name = CleanComponentName(iText);
    qsizetype end = name.size();
    while (end > 0 && IsDigitChar(name.at(end - 1)))
        --end;
    name.truncate(end);
    if (name.isEmpty())
        name = iClassName.mid(1);
    if (!iOwner || !iOwner->FindComponent(name))
        return name;
    for (qint64 number = 1;; ++number) {
        const QString candidate = name + QString::number(number);
        if (!iOwner->FindComponent(candidate))
            return candidate;
    }
}

QString CreateOwnedComponentName(const TComponent *iComponent, const QString &iText)
{
    if (!iComponent)
        return CreateComponentName(QString(), iText, nullptr);
    return CreateComponentName(iComponent->ClassName(), iText, iComponent->Owner());
}

// Only a clash with a sibling changes the text; its characters are not checked here.
QString RenameComponentChecked(const TComponent *iComponent, const QString &iText)
{
    if (!iComponent || iText == iComponent->Name())
        return iText;
    if (HasOtherNamed(iComponent->Owner(), iText, iComponent))
        return CreateComponentName(iComponent->ClassName(), iText, iComponent->Owner());
    return iText;
}

// Refuses the empty name, which SetName would accept. A bad character gets the translated text,
// while a leading digit or a duplicate is reported in SetName's own wording.
bool SetComponentName(TComponent *iControl, const QString &iName, QString &iError)
{
    iError.clear();
    if (iName.isEmpty()) {
        iError = TranslateText(QStringLiteral("Name is empty."));
        return false;
    }
    if (!iControl) {
        iError = TranslateText(QStringLiteral("Invalid name."));
        return false;
    }
    if (iName == iControl->Name())
        return true;
    if (!IsValidComponentName(iName)) {
        iError = TranslateText(QStringLiteral("Invalid name."));
        return false;
    }
    return iControl->SetName(iName, iError);
}

// On success ioError and ioErrorText keep the values they came with, so the caller must preset
// them.
bool ValidateEditedName(TComponent *iControl,
                        const QVariant &iValue,
                        bool &ioError,
                        QString &ioErrorText)
{
    QString error;
    if (SetComponentName(iControl, iValue.toString(), error))
        return true;
    ioError = true;
    ioErrorText = error + QStringLiteral("\r\n")
        + TranslateText(QStringLiteral("Use escape key to abandon changes."));
    return false;
}

// Attributes

TAttributeArray ParseAttributes(const QString &iText)
{
    TAttributeArray result;
    TParseArray entries;
    ParseDottedList(iText, entries);
    for (const TStringArray &entry : std::as_const(entries)) {
        if (entry.size() == 2)
            result.append({ entry.at(0), entry.at(1) });
    }
    return result;
}

QString AttributeTextToLines(const QString &iText)
{
    QStringList lines;
    for (const TAttribute &attribute : ParseAttributes(iText))
        lines.append(attribute.Name + QLatin1Char('=') + attribute.Value);
    return lines.join(QStringLiteral("\r\n"));
}

QString AttributeLinesToText(const QString &iLines)
{
    QString result;
    if (iLines.isEmpty())
        return result;
    QString text = iLines;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QString name;
        QString value;
        SplitNameValue(line, name, value);
        name = TrimText(name);
        value = TrimText(value);
        // An attribute needs both parts, so a name without a value disappears from the text.
        if (name.isEmpty() || value.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QLatin1Char(',');
        result += QLatin1Char('[') + name + QStringLiteral("].[") + value + QLatin1Char(']');
    }
    return result;
}

// Names are compared trimmed and upper-cased, and the first match wins when a name occurs twice.
// The result tells an absent attribute from one with an empty value; oValue is empty in both
// cases.
bool FindAttributeValue(const QString &iText, const QString &iName, QString &oValue)
{
    oValue.clear();
    const QString wanted = TrimText(iName.toUpper());
    const TAttributeArray attributes = ParseAttributes(iText);
    for (const TAttribute &attribute : attributes) {
        if (TrimText(attribute.Name.toUpper()) == wanted) {
            oValue = attribute.Value;
            return true;
        }
    }
    return false;
}

QString GetAttributeValue(const QString &iText, const QString &iName)
{
    QString value;
    FindAttributeValue(iText, iName, value);
    return value;
}

// TNameHashList

TNameHashList::TNameHashList(int iSize)
    : FSize(iSize)
{
    Init(iSize);
}

TNameHashList::~TNameHashList()
{
    Clear();
}

void TNameHashList::Clear()
{
    for (TNameHashBucket &bucket : FList)
        bucket.clear();
    FNameCount = 0;
}

// Sets a floor of 1024 buckets: a size of 10 gives 1024, one of 5000 gives 5000. FSize keeps the
// constructor's value either way.
void TNameHashList::Init(int iSize)
{
    Init(iSize, 1024);
}

void TNameHashList::Init(int iSize, int iMin)
{
    // At least one bucket, so that no size given makes the modulo divide by zero.
    const int count = qMax(qMax(iSize, iMin), 1);
    Clear();
    FList = TNameHashBucketArray(count);
    FBucketCount = count;
}

QString TNameHashList::NameKey(const QString &iName)
{
    return TrimText(iName.toUpper());
}

// Multiplies by 33 and adds each UTF-16 unit, wrapping around on long names: "A" gives 5381 * 33 +
// 65 = 177638, which is bucket 486 of 1024. Expects a key from NameKey, so that names differing
// only in case hash alike.
quint32 TNameHashList::NameHash(const QString &iKey)
{
    quint32 h = 5381;
    for (QChar c : iKey)
        h = h * 33u + c.unicode();
    return h;
}

int TNameHashList::BucketOf(const QString &iName) const
{
    return int(NameHash(NameKey(iName)) % quint32(FBucketCount));
}

bool TNameHashList::FindName(const QString &iName) const
{
    if (FNameCount == 0)
        return false;
    int index;
    return FindName(iName, BucketOf(iName), index);
}

// iBucket must be BucketOf the same name, or an existing name is missed; a bucket out of range
// gives false and index -1. Keys are compared because different names can share a bucket.
bool TNameHashList::FindName(const QString &iName, int iBucket, int &iIndex) const
{
    iIndex = -1;
    if (iBucket < 0 || iBucket >= FList.size())
        return false;
    const QString key = NameKey(iName);
    const TNameHashBucket &bucket = FList.at(iBucket);
    for (int i = 0; i < bucket.size(); ++i) {
        if (NameKey(bucket.at(i)) == key) {
            iIndex = i;
            return true;
        }
    }
    return false;
}

void TNameHashList::AddName(const QString &iName)
{
    FList[BucketOf(iName)].append(iName);
    ++FNameCount;
}

bool TNameHashList::DeleteName(const QString &iName)
{
    TNameHashBucket &bucket = FList[BucketOf(iName)];
    const QString key = NameKey(iName);
    // Removes one copy, the one added last; a name added twice needs two calls.
    for (int i = bucket.size() - 1; i >= 0; --i) {
        if (NameKey(bucket.at(i)) == key) {
            bucket.removeAt(i);
            --FNameCount;
            return true;
        }
    }
    return false;
}

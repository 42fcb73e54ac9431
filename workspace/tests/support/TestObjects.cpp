/*
 * Backs the workspace tests with objects whose properties can be saved and read as text and whose
 * loading, notices and destruction leave a trace. Static property tables pair property names with
 * getters and setters, and one registration makes the probe class known by name to the workspace.
 * The probes write their life events to a single log shared by the whole process, while the
 * separate notice probe keeps its lines in its own list. Tests compare those lines word for word
 * or filter them by prefix, so the wording and the order of the appends are part of what they
 * check.
 */
#include "workspace/tests/support/TestObjects.h"

#include "workspace/Filter.h"
#include "workspace/UtilStorage.h"

// Returns a reference, so callers append to, filter and clear the same list. It lives until the
// process ends, so lines of an earlier test stay until someone clears it.
QStringList &ProbeLog()
{
    static QStringList log;
    return log;
}

const TPropertyTable *TProbeItem::PropertyTable()
{
    // Built on the first call and kept, so the returned pointer stays valid and is the same every
    // time.
    static const TPropertyTable table = {
        "TProbeItem",
        nullptr,
        {
            { .Name = "Caption",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TProbeItem::Caption>,
              .Set = PropertySetter<&TProbeItem::SetCaption> },
            { .Name = "Width",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Default = 100,
              .Get = PropertyGetter<&TProbeItem::Width>,
              .Set = PropertySetter<&TProbeItem::SetWidth> },
        },
    };
    return &table;
}

// The casts are unchecked: each callback must be handed a real TProbeCollection. The four entries
// are matched by position (count, item, clear, add), so swapping them changes their meaning. The
// index goes on to Item as it came.
const TCollectionAccess *TProbeCollection::Access()
{
    static const TCollectionAccess access {
        [](const TPersistent *iCollection) {
            return static_cast<const TProbeCollection *>(iCollection)->Count();
        },
        [](const TPersistent *iCollection, int iIndex) -> TPersistent * {
            return static_cast<const TProbeCollection *>(iCollection)->Item(iIndex);
        },
        [](TPersistent *iCollection) { static_cast<TProbeCollection *>(iCollection)->Clear(); },
        [](TPersistent *iCollection) -> TPersistent * {
            return static_cast<TProbeCollection *>(iCollection)->Add();
        }
    };
    return &access;
}

const TPropertyTable *TProbeLayout::PropertyTable()
{
    static const TPropertyTable table = {
        "TProbeLayout",
        nullptr,
        {
            { .Name = "Level",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Default = 0,
              .Get = PropertyGetter<&TProbeLayout::Level>,
              .Set = PropertySetter<&TProbeLayout::SetLevel> },
            { .Name = "FillColor",
              .Kind = pkColor,
              .TypeName = "TColor",
              .Default = 12874308,
              .Get = PropertyGetter<&TProbeLayout::FillColor>,
              .Set = PropertySetter<&TProbeLayout::SetFillColor> },
        },
    };
    return &table;
}

// The collection and the layout exist from construction on and belong to the probe; they are
// released after its destructor body has run.
TProbeObject::TProbeObject(TComponent *iOwner)
    : TWorkspaceControl(iOwner)
    , FItems(std::make_unique<TProbeCollection>())
    , FLayout(std::make_unique<TProbeLayout>())
{
}

// Name() is still readable here because the base part is destroyed after this body. The line pairs
// with the "destroy " line of BeforeDestruction; the teardown tests expect equal numbers of both.
TProbeObject::~TProbeObject()
{
    ProbeLog().append(QStringLiteral("delete ") + Name());
}

// An object B with a live owner, placed in A and holding one control, logs "destroy B owner-live
// parent=A children=1". Without an owner or a parent, that part is left out.
void TProbeObject::BeforeDestruction()
{
    // Touches everything it may while whole: its owner, its parent and its children.
    QString line = QStringLiteral("destroy ") + Name();
    if (Owner())
        line += QString::fromLatin1(Owner()->IsDestroying() ? " owner-destroying" : " owner-live");
    if (Parent())
        line += QStringLiteral(" parent=") + Parent()->Name();
    line += QStringLiteral(" children=") + QString::number(ControlCount());
    // Logged before the notice goes out, so the "notice" lines of receiving probes follow the
    // "destroy" line of their sender.
    ProbeLog().append(line);
    SendWorkspaceNotice(nkFilterDelete, QStringLiteral("ProbeObject_Destroy"));
    // The base step comes last, so the reads and the notice above happen before it has changed
    // anything.
    TWorkspaceControl::BeforeDestruction();
}

void TProbeObject::Loaded()
{
    // Counts per object, while the log line below goes to the shared list.
    ++LoadedCalls;
    ProbeLog().append(QStringLiteral("loaded ") + Name());
    TWorkspaceControl::Loaded();
}

void TProbeObject::ReceiveNotice(TNoticeKind iKind,
                                 TComponent *iSender,
                                 const QString &,
                                 const QString &,
                                 const QString &iNoticeInfo)
{
    // The four texts are filled in by one arg call, so a name that itself holds "%1" is not
    // replaced again. A notice without a sender shows "-".
    ProbeLog().append(QStringLiteral("notice %1 %2 %3 %4")
                          .arg(Name(),
                               QString::fromLatin1(NoticeKindNames[iKind]),
                               iSender ? iSender->Name() : QStringLiteral("-"),
                               iNoticeInfo));
}

const TPropertyTable *TProbeObject::PropertyTable()
{
    // Names the table of TWorkspaceControl as its base. The rows differ on purpose: Shade gives no
    // default while Frame does, Total is read-only and has no setter, and Note and Spare are
    // marked as not stored. The designators must keep the order in which the fields are declared.
    static const TPropertyTable table = {
        "TProbeObject",
        TWorkspaceControl::PropertyTable(),
        {
            { .Name = "Count",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .Default = 0,
              .Get = PropertyGetter<&TProbeObject::Count>,
              .Set = PropertySetter<&TProbeObject::SetCount> },
            { .Name = "Active",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Default = false,
              .Get = PropertyGetter<&TProbeObject::Active>,
              .Set = PropertySetter<&TProbeObject::SetActive> },
            { .Name = "Visible",
              .Kind = pkBoolean,
              .TypeName = "Boolean",
              .Default = true,
              .Get = PropertyGetter<&TProbeObject::Visible>,
              .Set = PropertySetter<&TProbeObject::SetVisible> },
            { .Name = "Position",
              .Kind = pkEnumeration,
              .TypeName = "TSumPosition",
              .Default = int(spTop),
              .Identifiers = SumPositionNames,
              .Get = PropertyGetter<&TProbeObject::Position>,
              .Set = PropertySetter<&TProbeObject::SetPosition> },
            { .Name = "Styles",
              .Kind = pkSet,
              .TypeName = "TTextStyles",
              .Default = 0u,
              .Identifiers = TextStyleNames,
              .Get = PropertyGetter<&TProbeObject::Styles>,
              .Set = PropertySetter<&TProbeObject::SetStyles> },
            { .Name = "Shade",
              .Kind = pkColor,
              .TypeName = "TColor",
              .Get = PropertyGetter<&TProbeObject::Shade>,
              .Set = PropertySetter<&TProbeObject::SetShade> },
            { .Name = "Frame",
              .Kind = pkColor,
              .TypeName = "TColor",
              .Default = 0xFFFFFF,
              .Get = PropertyGetter<&TProbeObject::Frame>,
              .Set = PropertySetter<&TProbeObject::SetFrame> },
            { .Name = "Ratio",
              .Kind = pkFloat,
              .TypeName = "Double",
              .Default = 0.0,
              .Get = PropertyGetter<&TProbeObject::Ratio>,
              .Set = PropertySetter<&TProbeObject::SetRatio> },
            { .Name = "Caption",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Get = PropertyGetter<&TProbeObject::Caption>,
              .Set = PropertySetter<&TProbeObject::SetCaption> },
            { .Name = "Lines",
              .Kind = pkStringList,
              .TypeName = "TStrings",
              .Get = PropertyGetter<&TProbeObject::Lines>,
              .Set = PropertySetter<&TProbeObject::SetLines> },
            { .Name = "Items",
              .Kind = pkCollection,
              .TypeName = "TProbeCollection",
              .Table = TProbeItem::PropertyTable(),
              .Object = PropertyObject<&TProbeObject::Items>,
              .Collection = TProbeCollection::Access() },
            { .Name = "Layout",
              .Kind = pkObject,
              .TypeName = "TProbeLayout",
              .Table = TProbeLayout::PropertyTable(),
              .Object = PropertyObject<&TProbeObject::Layout> },
            { .Name = "Total",
              .Kind = pkInteger,
              .TypeName = "Integer",
              .ReadOnly = true,
              .Get = PropertyGetter<&TProbeObject::Total> },
            { .Name = "Note",
              .Kind = pkString,
              .TypeName = "string",
              .Default = QString(),
              .Stored = false,
              .Get = PropertyGetter<&TProbeObject::Note>,
              .Set = PropertySetter<&TProbeObject::SetNote> },
            { .Name = "Spare",
              .Kind = pkObject,
              .TypeName = "TProbeLayout",
              .Stored = false,
              .Table = TProbeLayout::PropertyTable(),
              .Object = PropertyObject<&TProbeObject::Spare> },
        },
    };
    return &table;
}

void TProbeObject::Register()
{
    // The static's initialiser runs once per process, so every fixture may call Register in its
    // SetUp without registering the class twice.
    static const bool registered = [] {
        RegisterWorkspaceClass({ .Name = "TProbeObject",
                                 .Class = &TProbeObject::staticMetaObject,
                                 .Create = CreateWorkspaceObject<TProbeObject> });
        return true;
    }();
    (void)registered;
}

void TNoticeProbe::ReceiveNotice(TNoticeKind iKind,
                                 TComponent *iSender,
                                 const QString &,
                                 const QString &,
                                 const QString &iNoticeInfo)
{
    QString line = QStringLiteral("%1 %2 %3")
                       .arg(QString::fromLatin1(NoticeKindNames[iKind]),
                            iSender ? iSender->Name() : QStringLiteral("-"),
                            iNoticeInfo);
    // The kind alone does not prove that the sender is a filter: TProbeObject sends nkFilterDelete
    // too. The class check is what makes the cast below valid.
    if (iKind == nkFilterDelete && iSender && iSender->InheritsFrom(&TFilter::staticMetaObject)) {
        const auto *filter = static_cast<const TFilter *>(iSender);
        // Reads the filter during the notice, so its entries must still be there. An items filter
        // Region with N=North and S=South gives "nkFilterDelete Region Filter_Destroy entries=N,S
        // text=N, S".
        line += QStringLiteral(" entries=%1 text=%2").arg(filter->ItemsText(), filter->Text());
    }
    Notices.append(line);
}

/*
 * Compares a request with the exact form the clients send and names the first departure found.
 * StrictReason checks headers, raw body and Uid line in this order, then looks the command up in a
 * table and tests the key and value form of every other line; an empty text means that nothing was
 * found. The table is built once by MakeCommands and not changed afterwards, so it is read without
 * a lock. TStrictMode holds what can change, the switch and the chosen variant per command, under
 * a mutex. StrictReason takes the variant as an argument and so does not depend on that state.
 */
#include "server/UtilStrictMode.h"

namespace MorvexServer {

namespace {

using enum TKeyForm;

// Gives all the names one form; commands with mixed forms add several such lists together.
QList<TStrictKey> Keys(std::initializer_list<const char *> iKeys, TKeyForm iForm)
{
    QList<TStrictKey> keys;
    for (const char *key : iKeys)
        keys.append({ QLatin1String(key), iForm });
    return keys;
}

// The lines that the four consolidations share; CONSOLIDATE RECORDS overrides some forms for
// the database value function.
QList<TStrictKey> ConsolidationKeys()
{
    // Each call builds a new list, so a command can change forms in its own copy without touching
    // the other consolidations. A missing key is no error in this table: it lists what may appear,
    // not what must.
    return Keys({ "TABLE",
                  "SUBTABLE",
                  "TABLECALCULATION",
                  "DIMENSION",
                  "SUM",
                  "AVERAGE",
                  "COUNT",
                  "COUNTITEMS",
                  "MAX",
                  "MIN",
                  "GROUPSUM",
                  "GROUPAVERAGE",
                  "GROUPCOUNT",
                  "GROUPCOUNTITEMS",
                  "GROUPMAX",
                  "GROUPMIN",
                  "CALCDOUBLE",
                  "CALCSTRING",
                  "SORT",
                  "FILTER",
                  "FILTERTREE",
                  "FILTERTREEFACTOR" },
                Bracketed)
        + Keys({ "GROUPSTOFILTERS", "NULLFACTOR", "NULLS", "PARALLEL" }, Bare)
        + Keys({ "VISUALGROUP", "VISUALITEM", "VISUALITEMID", "VISUALITEMINPUT" }, Free);
}

// Changes entries in place and adds none: a name that is not in the list is passed over without
// notice.
void SetForm(QList<TStrictKey> &ioKeys, std::initializer_list<const char *> iKeys, TKeyForm iForm)
{
    for (const char *key : iKeys) {
        for (TStrictKey &entry : ioKeys) {
            if (entry.Key == QLatin1String(key))
                entry.Form = iForm;
        }
    }
}

// Builds the whole table. The words must be upper case with single blanks, because
// FindStrictCommand compares them exactly; keys are compared without regard to case.
QList<TStrictCommand> MakeCommands()
{
    QList<TStrictCommand> commands;
    // Appends a command without variants. A command that has some sets them through
    // commands.last() right after its own add, before the next one moves the end of the list.
    const auto add = [&](const char *iWords, QList<TStrictKey> iKeys) {
        commands.append({ QLatin1String(iWords), std::move(iKeys), {} });
    };

    // Session.
    add("CONNECT", Keys({ "USER", "PASSWORD", "DATABASE" }, Free));
    // An empty key list means that every line except "Uid=" is refused.
    add("DISCONNECT", {});

    // Catalogue.
    add("SHOW DIMENSIONS", {});
    add("SHOW DIMENSION", Keys({ "DIMENSION" }, BracketedOrBare));
    // Without a variant the key may have either form. "Captions" narrows it to brackets,
    // "StandardAttributes" to a bare value.
    commands.last().Variants
        = { { QStringLiteral("Captions"), QStringLiteral("DIMENSION"), Bracketed },
            { QStringLiteral("StandardAttributes"), QStringLiteral("DIMENSION"), Bare } };
    add("SHOW FORMULAS", Keys({ "DIMENSION" }, Bare));
    add("SHOW TREES", Keys({ "DIMENSION" }, Bare));
    add("SHOW SUBTREES", Keys({ "DIMENSION", "TREE" }, Bracketed));
    add("SHOW TABLES", {});
    add("SHOW SUBTABLES", Keys({ "TABLE" }, Bracketed));
    add("SHOW TABLECALCULATIONS", Keys({ "TABLE" }, Bracketed));
    add("SHOW TABLE FIELDS", Keys({ "TABLE" }, Bracketed));

    // Items and trees.
    add("SHOW ITEMS",
        Keys({ "DIMENSION" }, Bracketed) + Keys({ "FIND" }, Free) + Keys({ "MAXRECORDS" }, Bare));
    // By the BracketName rule "ITEM=[North]" and "ITEM=N" pass, while "ITEM=North" is refused.
    add("SHOW ITEM", Keys({ "DIMENSION", "ITEM" }, BracketName));
    add("SHOW TABLE ITEMS",
        Keys({ "TABLE", "SUBTABLE", "DIMENSION", "FILTER", "FILTERTREE", "FILTERTREEFACTOR" },
             Bracketed)
            + Keys({ "FIND" }, Free) + Keys({ "MAXRECORDS" }, Bare));
    add("SHOW TREE ITEMS",
        Keys({ "DIMENSION", "TREE", "SUBTREE" }, Bracketed)
            + Keys({ "LEVEL", "SUMSONLY", "INVISIBLES" }, Bare));
    add("SHOW TREE ITEM", Keys({ "DIMENSION", "TREE", "ITEM" }, BracketName));
    add("SHOW TABLE TREE",
        Keys({ "TABLE", "SUBTABLE", "TREE", "SUBTREE", "FILTER", "FILTERTREE", "FILTERTREEFACTOR" },
             Bracketed)
            + Keys({ "LEVEL", "SUMSONLY", "INVISIBLES" }, Bare));

    // Files.
    add("SHOW FILES", Keys({ "DIRECTORY", "SUBDIRECTORIES" }, Bare));
    add("CHECK FILE", Keys({ "FILE" }, BracketedOrBare));
    // Works as for SHOW DIMENSION: the variant decides which of the two forms is the right one.
    commands.last().Variants = { { QStringLiteral("Path"), QStringLiteral("FILE"), Bracketed },
                                 { QStringLiteral("SaveDialog"), QStringLiteral("FILE"), Bare } };
    add("GET FILE", Keys({ "FILE" }, Bracketed) + Keys({ "BASE64" }, Bare));
    add("SET FILE",
        Keys({ "FILE" }, Bracketed) + Keys({ "BASE64", "CREATEDIRECTORY", "OVERWRITE" }, Bare)
            + Keys({ "TEXT" }, Free));
    add("CREATE DIRECTORY", Keys({ "DIRECTORY" }, Bracketed));
    add("RENAME FILE", Keys({ "FILE", "NAME" }, Bracketed));
    add("DELETE FILE", Keys({ "FILE" }, Bracketed));
    add("DELETE DIRECTORY", Keys({ "DIRECTORY" }, Bracketed));

    // Consolidations.
    add("CONSOLIDATE TREE",
        ConsolidationKeys() + Keys({ "TREE", "SUBTREE", "FORMAT" }, Bracketed)
            + Keys({ "ITEMFACTOR", "SUMSONLY", "LEVEL" }, Bare));
    add("CONSOLIDATE FORMULA", ConsolidationKeys() + Keys({ "FORMULA", "FORMAT" }, Bracketed));
    // The database value function names table, field and pairs by the BracketName rule.
    QList<TStrictKey> records
        = ConsolidationKeys() + Keys({ "MAXRECORDS" }, Bare) + Keys({ "AVG" }, BracketName);
    // Must precede the add below, which takes a copy of the list. Afterwards "SUM=S" passes here,
    // while the other consolidations still want "SUM=[S]".
    SetForm(
        records, { "TABLE", "SUM", "COUNT", "MAX", "MIN", "FILTER", "FILTERTREE" }, BracketName);
    add("CONSOLIDATE RECORDS", records);
    // Starts from a new list, so the forms changed for CONSOLIDATE RECORDS do not apply here.
    add("CONSOLIDATE RECORDS WITH TOTALS",
        ConsolidationKeys() + Keys({ "GRANDTOTALPOSITION", "TOTALDIMENSION" }, Bracketed)
            + Keys({ "MAXRECORDS" }, Bare));

    // Write-back: the value function's road writes by the BracketName rule, the others in
    // brackets, which that rule also gives for every name of two characters or more.
    add("SET RECORD",
        Keys({ "TABLE", "VALUE", "ITEM" }, BracketName) + Keys({ "SUBTABLE" }, Bracketed));
    add("SPREAD RECORDS",
        Keys({ "TABLE",
               "DISTRIBUTION",
               "VALUE",
               "FACTOR",
               "PERCENT",
               "TARGET",
               "FILTER",
               "FILTERTREE" },
             BracketName)
            + Keys({ "SUBTABLE" }, Bracketed) + Keys({ "CREATE", "NEEDALLDIMENSIONS" }, Bare));

    // Console commands.
    add("SHOW DATABASE TREE", {});
    add("SHOW DATABASE COMMANDS", {});
    add("SHOW DATABASE COMMAND", Keys({ "COMMAND" }, Bracketed));
    add("SHOW DATABASE COMMAND PARAMETERS", Keys({ "COMMAND" }, Bracketed));
    add("SHOW DATABASE COMMAND FIELDS", Keys({ "COMMAND" }, Bracketed));
    add("SAVE DATABASE", {});
    add("SHOW RECORDS", Keys({ "TABLE", "SUBTABLE" }, Bracketed) + Keys({ "MAXRECORDS" }, Bare));
    add("RUN CALCULATION", Keys({ "CALCULATION" }, Bracketed));
    add("SHOW VISUAL COMMANDS", Keys({ "FILTER" }, Bracketed));

    // The database tree's templates, as the console writes them.
    add("SHOW FORMULA ITEMS", Keys({ "DIMENSION", "FORMULA" }, Bracketed));
    add("SHOW SUBTABLE ITEMS",
        Keys({ "TABLE", "SUBTABLE" }, Bracketed) + Keys({ "MAXRECORDS" }, Bare));
    add("SHOW DISTRIBUTION ITEMS", Keys({ "DIMENSION", "DISTRIBUTION" }, Bracketed));
    add("SHOW SUBTREE ITEMS", Keys({ "DIMENSION", "TREE", "SUBTREE" }, Bracketed));
    add("SHOW COMMAND GROUP COMMANDS", Keys({ "COMMANDGROUP" }, Bracketed));
    add("CREATE CALCULATION", Keys({ "CALCULATION" }, Bracketed));
    add("CREATE COMMAND", Keys({ "COMMAND" }, Bracketed));
    add("CREATE COMMAND GROUP", Keys({ "COMMANDGROUP" }, Bracketed));
    add("CREATE DIMENSION", Keys({ "DIMENSION" }, Bracketed));
    add("CREATE TEXT", Keys({ "TEXT" }, Bracketed));
    add("CREATE VARIABLE", Keys({ "VARIABLE", "VALUE" }, Bracketed));
    add("CREATE LINK", Keys({ "LINK", "SOURCE", "DESTINATION" }, Bracketed));
    add("CREATE SCRIPT", Keys({ "SCRIPT", "LANGUAGE" }, Bracketed));
    add("CREATE TABLE", Keys({ "TABLE", "DIMENSION", "DOUBLE", "STRING" }, Bracketed));
    // Each row makes two commands, DELETE and EDIT. The row for TREE gives "DELETE TREE" with
    // DIMENSION and TREE, and "EDIT TREE" with these and NAME. The arrays behind the key lists
    // live as long as the table itself, so the loop may read them.
    const struct
    {
        const char *Object;
        std::initializer_list<const char *> Keys;
    } objects[] = {
        { "CALCULATION", { "CALCULATION" } },
        { "COMMAND", { "COMMAND" } },
        { "COMMAND GROUP", { "COMMANDGROUP" } },
        { "DIMENSION", { "DIMENSION" } },
        { "DISTRIBUTION", { "DIMENSION", "DISTRIBUTION" } },
        { "TABLE DOUBLE", { "TABLE", "DOUBLE" } },
        { "FORMULA", { "DIMENSION", "FORMULA" } },
        { "LINK", { "LINK" } },
        { "SCRIPT", { "SCRIPT" } },
        { "TABLE STRING", { "TABLE", "STRING" } },
        { "SUBTABLE", { "TABLE", "SUBTABLE" } },
        { "SUBTREE", { "DIMENSION", "TREE", "SUBTREE" } },
        { "TABLE", { "TABLE" } },
        { "TABLECALCULATION", { "TABLE", "TABLECALCULATION" } },
        { "TEXT", { "TEXT" } },
        { "TREE", { "DIMENSION", "TREE" } },
        { "VARIABLE", { "VARIABLE" } },
    };
    for (const auto &object : objects) {
        const QByteArray words = QByteArray(object.Object);
        add(("DELETE " + words).constData(), Keys(object.Keys, Bracketed));
        QList<TStrictKey> edit = Keys(object.Keys, Bracketed) + Keys({ "NAME" }, Bracketed);
        // A variable is the one object whose EDIT also carries a value.
        if (words == "VARIABLE")
            edit += Keys({ "VALUE" }, Bracketed);
        add(("EDIT " + words).constData(), edit);
    }
    add("CLEAN DIMENSION", Keys({ "DIMENSION" }, Bracketed));
    add("CLEAR DIMENSION", Keys({ "DIMENSION" }, Bracketed));
    add("CLEAN TABLE", Keys({ "TABLE" }, Bracketed));
    add("CLEAR TABLE", Keys({ "TABLE" }, Bracketed));
    add("RUN COMMAND", Keys({ "COMMAND" }, Bracketed));
    add("RUN COMMAND GROUP", Keys({ "COMMANDGROUP" }, Bracketed));
    // The two inputs are free text, so they are never refused for their form.
    add("RUN SCRIPT",
        Keys({ "SCRIPT" }, Bracketed) + Keys({ "DOUBLEINPUT1", "STRINGINPUT1" }, Free));
    return commands;
}

// Looks only at the length and the outer characters, so "[]" counts as bracketed.
bool IsBracketed(const QString &iPart)
{
    return iPart.size() >= 2 && iPart.startsWith(QLatin1Char('['))
        && iPart.endsWith(QLatin1Char(']'));
}

// The parts of a dotted reference or comma list, split outside brackets.
QStringList Parts(const QString &iValue)
{
    // Commas are split first, then the dots of each entry: "[A].[B],[C.D]" gives "[A]", "[B]" and
    // "[C.D]", whose inner dot stays.
    QStringList parts;
    for (const QString &entry : SplitOutsideBrackets(iValue, QLatin1Char(',')))
        parts += SplitOutsideBrackets(entry, QLatin1Char('.'));
    return parts;
}

// Tests one value against one form. Free and Bare are decided on the whole value, the bracket
// forms part by part.
bool HasForm(const QString &iValue, TKeyForm iForm)
{
    switch (iForm) {
    case Free:
        return true;
    case Bare:
        // Only the first character counts, so an empty value is bare, and so is "A.[B]".
        return !iValue.startsWith(QLatin1Char('['));
    case BracketedOrBare:
        // The value must fit one form as a whole: "[A].B" fails both, since it starts with a
        // bracket but has a bare part.
        return HasForm(iValue, Bare) || HasForm(iValue, Bracketed);
    // Both forms use the part test below and differ only in what they do with a part that has no
    // brackets.
    case Bracketed:
    case BracketName:
        break;
    }
    const QStringList parts = Parts(iValue);
    // "[Region].N" passes as BracketName because the bare part has one character, but not as
    // Bracketed; "[Region].North" fails both. The length test also lets an empty part pass as
    // BracketName.
    return std::all_of(parts.begin(), parts.end(), [&](const QString &iPart) {
        return IsBracketed(iPart) || (iForm == BracketName && iPart.size() < 2);
    });
}

// The texts complete the sentence "The line ... is not ..." in StrictReason. HasForm never refuses
// Free, so that text does not appear there.
QString FormText(TKeyForm iForm)
{
    switch (iForm) {
    case Bracketed:
        return QStringLiteral("in brackets");
    case Bare:
        return QStringLiteral("bare");
    case BracketName:
        return QStringLiteral("in brackets (bare only below 2 characters)");
    case BracketedOrBare:
        return QStringLiteral("in brackets or bare");
    case Free:
        break;
    }
    return QStringLiteral("free text");
}

// oFound tells a missing header from one with an empty value.
QString HeaderValue(const THeaderList &iHeaders, const QString &iName, bool &oFound)
{
    oFound = false;
    QString value;
    for (const auto &[name, text] : iHeaders) {
        if (name.compare(iName, Qt::CaseInsensitive) == 0) {
            // The two values are joined with a comma; the result is not in the allowed list, so
            // the caller refuses it and the message shows both. Any third value is not looked at.
            if (oFound) // a repeated header is never what the clients send
                return QStringLiteral("%1, %2").arg(value, text);
            oFound = true;
            value = text;
        }
    }
    return value;
}

// Returns the reason for the first header that is missing or differs, in the order of the table;
// headers not listed there are ignored.
QString HeaderReason(const THeaderList &iHeaders)
{
    static const struct
    {
        const char *Name;
        QStringList Allowed;
    } expected[] = {
        { "Accept", { QStringLiteral("application/octet-stream") } },
        { "Content-Type", { QStringLiteral("text/plain; charset=utf-8") } },
        { "User-Agent", { QStringLiteral("Windows Manager"), QStringLiteral("Windows Console") } },
    };
    for (const auto &header : expected) {
        bool found = false;
        const QString name = QLatin1String(header.Name);
        const QString value = HeaderValue(iHeaders, name, found);
        if (!found)
            return QStringLiteral("The header \"%1\" is missing.").arg(name);
        // Compared exactly, case and blanks included: "text/plain;charset=utf-8" is refused for
        // the blank it lacks. With two allowed values the message ends in "User-Agent: Windows
        // Manager" or "Windows Console".
        if (!header.Allowed.contains(value))
            return QStringLiteral("The header \"%1: %2\" is not \"%1: %3\".")
                .arg(name, value, header.Allowed.join(QStringLiteral("\" or \"")));
    }
    return {};
}

// Checks on the body's bytes and raw lines, before any key.
QString BodyReason(const QByteArray &iBody)
{
    // Checked before the lines, because the mark would otherwise become part of the first one and
    // be reported as wrong command words.
    if (iBody.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("The body starts with a byte-order mark.");
    // An empty body is refused here too, so the split below yields at least two parts.
    if (!iBody.endsWith("\r\n"))
        return QStringLiteral("The body does not end with CR LF.");
    // The final LF leaves an empty last part, which the loop leaves out: "SHOW
    // TABLES\r\nUid=5\r\n" gives "SHOW TABLES\r", "Uid=5\r" and "".
    const QList<QByteArray> lines = iBody.split('\n');
    bool first = true;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &raw = lines.at(i);
        // Comes before blank lines and comments are skipped, so these need CR LF as well. The
        // reported number starts at 1 and counts every line.
        if (!raw.endsWith('\r'))
            return QStringLiteral("Line %1 ends with LF alone, not CR LF.").arg(i + 1);
        const QString line = QString::fromUtf8(raw.left(raw.size() - 1));
        // Blank lines and "//" lines may stand anywhere, also ahead of the command words, and do
        // not use up the first-line check.
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("//")))
            continue;
        if (first) {
            first = false;
            // simplified() also trims the ends, so "SHOW  TABLES", "Show Tables" and "SHOW TABLES
            // " with a trailing blank are all refused.
            if (line != line.simplified().toUpper())
                return QStringLiteral("The command words \"%1\" are not upper case with single "
                                      "blanks.")
                    .arg(line);
            continue;
        }
        // Only the presence of "=" is tested here; key and value are judged later, in
        // StrictReason.
        if (!line.contains(QLatin1Char('=')))
            return QStringLiteral("The line \"%1\" has no \"=\".").arg(line);
    }
    return {};
}

// Works both ways: a command without a session must not carry a "Uid=" line, and one with a
// session must have it as the last line.
QString UidReason(const TRequestScript &iScript, bool iNeedsSession)
{
    const QList<TScriptLine> &lines = iScript.Lines();
    const auto isUid = [](const TScriptLine &iLine) {
        return iLine.Key.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0;
    };
    if (!iNeedsSession) {
        if (iScript.HasUid())
            return QStringLiteral("\"%1\" carries a \"Uid=\" line.").arg(iScript.CommandKey());
        return {};
    }
    if (!iScript.HasUid())
        return QStringLiteral("The \"Uid=\" line is missing.");
    // Must follow the HasUid test, since last() needs a list that is not empty. If another key
    // comes after the Uid, that key is the last line and the request is refused.
    if (!isUid(lines.last()))
        return QStringLiteral("The \"Uid=\" line is not the last line.");
    return {};
}

} // namespace

// Returns a pointer into the command's own list, or null for an unknown key; it is valid as long
// as that list is not changed.
const TStrictKey *TStrictCommand::FindKey(const QString &iKey) const
{
    for (const TStrictKey &key : Keys) {
        if (key.Key.compare(iKey, Qt::CaseInsensitive) == 0)
            return &key;
    }
    return nullptr;
}

// An empty name matches no entry of the table, so a request without a chosen variant gets null and
// keeps the base forms.
const TStrictVariant *TStrictCommand::FindVariant(const QString &iName) const
{
    for (const TStrictVariant &variant : Variants) {
        if (variant.Name.compare(iName, Qt::CaseInsensitive) == 0)
            return &variant;
    }
    return nullptr;
}

// Built on the first call, which C++ makes safe between threads, and constant from then on. This
// keeps the pointers handed out by FindStrictCommand valid.
const QList<TStrictCommand> &StrictCommands()
{
    static const QList<TStrictCommand> commands = MakeCommands();
    return commands;
}

// Compares exactly, so the caller must pass upper case words with single blanks, as SetVariant
// prepares them. Null means unknown.
const TStrictCommand *FindStrictCommand(const QString &iCommandKey)
{
    for (const TStrictCommand &command : StrictCommands()) {
        if (command.Words == iCommandKey)
            return &command;
    }
    return nullptr;
}

QString StrictReason(const QByteArray &iBody,
                     const THeaderList *iHeaders,
                     const TRequestScript &iScript,
                     bool iNeedsSession,
                     const QString &iVariant)
{
    // Without headers this check is left out and the request is judged by its body alone.
    QString reason = iHeaders ? HeaderReason(*iHeaders) : QString();
    // Each check runs only while no reason has been found, so the first departure is the one
    // reported.
    if (reason.isEmpty())
        reason = BodyReason(iBody);
    if (reason.isEmpty())
        reason = UidReason(iScript, iNeedsSession);
    if (!reason.isEmpty())
        return reason;
    const TStrictCommand *command = FindStrictCommand(iScript.CommandKey());
    if (!command)
        return QStringLiteral("\"%1\" is no command the clients send.").arg(iScript.CommandKey());
    const TStrictVariant *variant = command->FindVariant(iVariant);
    for (const TScriptLine &line : iScript.Lines()) {
        // Already checked by UidReason, and the Uid is in no key list, so it would be refused as
        // unknown below.
        if (line.Key.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0)
            continue;
        const TStrictKey *key = command->FindKey(line.Key);
        if (!key)
            return QStringLiteral("\"%1\" knows no key \"%2\".").arg(command->Words, line.Key);
        TKeyForm form = key->Form;
        // The variant replaces the form of its one key. For SHOW DIMENSION, "DIMENSION=Region"
        // passes by the base form, but with "Captions" it is refused as not in brackets.
        if (variant && variant->Key == key->Key)
            form = variant->Form;
        if (!HasForm(line.Value, form))
            return QStringLiteral("The line \"%1=%2\" is not %3.")
                .arg(line.Key, line.Value, FormText(form));
    }
    return {};
}

// Sets the current state along with the default, so it takes effect at once; chosen variants stay.
void TStrictMode::SetDefault(bool iOn)
{
    std::lock_guard lock(FMutex);
    FDefault = iOn;
    FOn = iOn;
}

bool TStrictMode::SetVariant(const QString &iCommand, const QString &iVariant, QString &oError)
{
    // Brings free spelling to the table's form: " show  dimension" becomes "SHOW DIMENSION".
    const QString words = iCommand.simplified().toUpper();
    const TStrictCommand *command = FindStrictCommand(words);
    if (!command) {
        oError = QStringLiteral("Unknown command \"%1\".").arg(iCommand);
        return false;
    }
    std::lock_guard lock(FMutex);
    // An empty name withdraws the choice, and the command goes back to its base forms.
    if (iVariant.isEmpty()) {
        FVariants.remove(words);
        return true;
    }
    // An unknown name changes nothing: an earlier choice stays, and the error lists the names that
    // exist.
    const TStrictVariant *variant = command->FindVariant(iVariant);
    if (!variant) {
        QStringList names;
        for (const TStrictVariant &known : command->Variants)
            names.append(known.Name);
        oError = names.isEmpty() ? QStringLiteral("\"%1\" has no variants.").arg(words)
                                 : QStringLiteral("The variants of \"%1\" are %2.")
                                       .arg(words, names.join(QStringLiteral(", ")));
        return false;
    }
    // Stored with the table's spelling rather than the caller's, under the normalised words that
    // Variant is asked for.
    FVariants.insert(words, variant->Name);
    return true;
}

// Gives an empty text when nothing was chosen, which FindVariant turns into "no variant". The key
// is not normalised here.
QString TStrictMode::Variant(const QString &iCommandKey) const
{
    std::lock_guard lock(FMutex);
    return FVariants.value(iCommandKey);
}

// Returns to the state set by SetDefault and, unlike it, also drops all chosen variants; both
// happen under one lock, so other locked calls do not see half of it.
void TStrictMode::Reset()
{
    std::lock_guard lock(FMutex);
    FOn = FDefault;
    FVariants.clear();
}

} // namespace MorvexServer

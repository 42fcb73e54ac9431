// Translation: reading the table, the look-up rules, formatting and translating forms.

#include "core/forms/StyleModule.h"
#include "core/forms/UtilTranslateForm.h"
#include "core/logic/UtilTranslate.h"
#include "tests/support/PrintQt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Every test runs with a style module (the localizer and its table) and no language.
class TranslateTest : public ::testing::Test
{
protected:
    // Puts the module back to no language after whatever the test loaded. Google Test calls this
    // before it destroys the fixture, so FModule is still alive here, and it also runs after a
    // failed ASSERT.
    void TearDown() override { FModule.LoadLanguage(QString()); }
    // Google Test builds a new fixture object per test, so the module is created and destroyed
    // with the test. The translation functions take no module argument; they work only because
    // this one exists while the test runs.
    TStyleModuleForm FModule;
};

// Lets the tests write tables with plain line feeds and turns them into CR LF. The text must not
// hold CR LF already, or it would end in CR CR LF. A written backslash and n are two ordinary
// characters here and stay untouched. The text ends at its first zero byte.
QByteArray Table(const char *iText)
{
    QByteArray data(iText);
    data.replace("\n", "\r\n");
    return data;
}

TEST(TranslationTableTest, ReadsSectionsKeysAndValues)
{
    // "\xE4" is a-umlaut and "\x80" the euro sign in Windows-1252.
    TTranslationTable table;
    // Index 0 is the section 1031 and index 1 is 1036, in the order they stand here. The key
    // cuName_Is_Empty appears twice under 1031 to show which entry is kept, and again under 1036
    // to show that sections do not mix.
    table.Load(Table("[1031]\n"
                     "cuName_Is_Empty=\"Name ist leer.\"\n"
                     "cuDelete_S_=\"\"%s\" l\xF6schen?\"\n"
                     "cuTwoLines=\"Erste \\nZweite\"\n"
                     "cuBackslash=\"C:\\\\new\"\n"
                     "cuMixed=\"a\\\\n \\nb\"\n"
                     "cuPrice=\"5 \x80\"\n"
                     "  cuPadded  =\"x\" \n"
                     "no equals sign here\n"
                     "; a comment=\"not a key\"\n"
                     "cuShort=x\n"
                     "cuName_Is_Empty=\"second entry of the key\"\n"
                     "[1036]\n"
                     "cuName_Is_Empty=\"Le nom est vide.\"\n"
                     "[Custom Resource Strings]\n"
                     "cuAsc=\"Ascending\"\n"));
    // Three sections give two languages, since the custom one is not counted. A wrong count stops
    // the test, because the cases below address languages by index.
    ASSERT_EQ(table.LanguageCount(), 2);
    EXPECT_EQ(table.LanguageLocale(0), 1031);
    EXPECT_EQ(table.LanguageLocale(1), 1036);

    struct TCase
    {
        const char *Name;
        int Language;
        QString Key;
        bool Found;
        QString Value;
    };
    // Keys are passed with their "cu" prefix; the table itself adds nothing. The value loses its
    // first and last character without a check: ""%s" löschen?" keeps its inner quotes, while the
    // single x of cuShort is used up and leaves an empty text. In cuMixed, the double backslash
    // and n become one backslash and n, and the blank before the second escape goes into the line
    // break.
    const TCase cases[] = {
        { "keys ignore case", 0, "cuname_is_EMPTY", true, "Name ist leer." },
        { "the first entry of a key wins", 0, "cuName_Is_Empty", true, "Name ist leer." },
        { "quotes inside the value stay",
          0,
          "cuDelete_S_",
          true,
          QString::fromUtf8("\"%s\" löschen?") },
        { "blank, backslash, n is CR LF", 0, "cuTwoLines", true, "Erste\r\nZweite" },
        { "double backslash n is backslash n", 0, "cuBackslash", true, "C:\\new" },
        { "both escapes in one value", 0, "cuMixed", true, "a\\n\r\nb" },
        { "Windows-1252 above Latin-1", 0, "cuPrice", true, QString::fromUtf8("5 €") },
        { "blanks around an entry", 0, "cuPadded", true, "x" },
        { "a line without = is no key", 0, "no equals sign here", false, "" },
        { "comment lines are skipped", 0, "; a comment", false, "" },
        { "first and last character go unlooked", 0, "cuShort", true, "" },
        { "languages in section order", 1, "cuName_Is_Empty", true, "Le nom est vide." },
        { "the custom section is no language", 0, "cuAsc", false, "" },
        { "a language out of range", 2, "cuName_Is_Empty", false, "" },
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QString value;
        EXPECT_EQ(table.FindLanguage(c.Language, c.Key, &value), c.Found);
        // Value is compared only for a key that was found; for the others the text in the case is
        // just a filler.
        if (c.Found) {
            EXPECT_EQ(value, c.Value);
        }
    }
    QString custom;
    EXPECT_TRUE(table.FindCustom("CUASC", &custom));
    EXPECT_EQ(custom, "Ascending");
}

TEST(TranslationTableTest, BrokenTablesGiveNoEntriesAndNoCrash)
{
    // The second input has an entry with no section above it, and the third a header without its
    // closing bracket, so neither key belongs to a language. The last one needs its length given:
    // without it the array would end at the first zero byte and be empty. Its 11 bytes are the ten
    // written ones and the terminator of the literal.
    const QByteArray broken[] = {
        QByteArray(),
        QByteArray("cuOrphan=\"before any section\"\r\n"),
        QByteArray("[1031\r\ncuKey=\"x\"\r\n"),
        QByteArray("[]\r\n=\"no key\"\r\n\r\n"),
        QByteArray("\0\0\0[1031]\0", 11),
    };
    for (const QByteArray &data : broken) {
        TTranslationTable table;
        table.Load(data);
        QString value;
        EXPECT_FALSE(table.FindLanguage(0, "cuOrphan", &value));
        EXPECT_FALSE(table.FindLanguage(0, "cuKey", &value));
    }
}

TEST(TranslateKeyTest, CleanTranslationKey)
{
    // Blanks, brackets and signs such as + - / : ? become one underscore apiece, while quotes,
    // percent signs, full stops, control characters and letters outside ASCII are dropped. So
    // Delete "%s"? gives Delete, an underscore for the blank, s, and an underscore for the
    // question mark. Neighbouring underscores are not merged, as "Maß (cm)" shows with Ma__cm_.
    const struct
    {
        QString Text;
        QString Key;
    } cases[] = {
        { "(All)", "_All_" },
        { "Delete \"%s\"?", "Delete_s_" },
        { "Name is empty.", "Name_is_empty" },
        { QString::fromUtf8("Maß (cm)"), "Ma__cm_" },
        { "a+b-c/d:e?f g", "a_b_c_d_e_f_g" },
        { QString::fromUtf8("Übersicht €5 & más"), "bersicht_5__ms" },
        { "Tab\there\r\n", "Tabhere" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanTranslationKey(c.Text), c.Key) << c.Text.toStdString();
}

TEST_F(TranslateTest, LookUpRulesWithAndWithoutLanguage)
{
    enum TRoutine { Text, Identifier, Description };
    struct TCase
    {
        const char *Name;
        TRoutine Routine;
        QString Input;
        QString English;
        QString German;
    };
    // These cases run against the module's own table, so a changed entry there can fail them. The
    // three routines differ in what they do without a German entry: a text comes back as it was
    // passed, an identifier tries the custom section before it comes back unchanged, and a
    // description tries the custom section and then gives an empty text. "Asc" shows the
    // difference without a language: it stays "Asc" as a text but becomes "Ascending" as an
    // identifier.
    const TCase cases[] = {
        { "key built from the text", Text, "Name is empty.", "Name is empty.", "Name ist leer." },
        { "brackets", Text, "(All)", "(All)", "(Alle)" },
        { "umlaut in the value",
          Text,
          "Download to Temp Directory",
          "Download to Temp Directory",
          QString::fromUtf8("Im temporären Verzeichnis herunterladen") },
        { "no German entry: the custom section is not consulted", Text, "OK", "OK", "OK" },
        { "English keeps the text, not the custom entry", Text, "Asc", "Asc", "Aufsteigend" },
        { "text with no German entry but a custom one",
          Text,
          "AcceptCharSet",
          "AcceptCharSet",
          "AcceptCharSet" },
        { "unknown text", Text, "Nothing like this", "Nothing like this", "Nothing like this" },
        { "identifier falls back to the custom section",
          Identifier,
          "AcceptCharSet",
          "Accept Charset",
          "Accept Charset" },
        { "identifier with both entries", Identifier, "Asc", "Ascending", "Aufsteigend" },
        { "identifier with a German entry only", Identifier, "Sum", "Sum", "Summe" },
        { "identifier is not cleaned",
          Identifier,
          "Name is empty.",
          "Name is empty.",
          "Name is empty." },
        { "unknown identifier stays", Identifier, "Zzz", "Zzz", "Zzz" },
        { "description from the cleaned word",
          Description,
          "Command Input",
          "Generated command in text format after it has been executed.",
          QString::fromUtf8("Generierter Befehl im Textformat, nachdem dieser ausgeführt wurde.") },
        { "description of a worksheet function",
          Description,
          "Mvx_Ws_GetConsValue",
          "Get consolidate value.",
          "Konsolidierungswert anzeigen." },
        { "no description is the empty text", Description, "Zzz", "", "" },
    };
    // The run without a language comes first; then the same module switches to German, so the
    // cases also show that the look-ups follow a change on a living module.
    for (const char *language : { "", "German" }) {
        FModule.LoadLanguage(QLatin1String(language));
        const bool german = *language != 0;
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (german ? " (German)" : " (English)"));
            const QString expected = german ? c.German : c.English;
            switch (c.Routine) {
            case Text:
                EXPECT_EQ(TranslateText(c.Input), expected);
                break;
            case Identifier:
                EXPECT_EQ(TranslateIdentifier(c.Input), expected);
                break;
            case Description:
                EXPECT_EQ(TranslateDescription(c.Input), expected);
                break;
            }
        }
    }
}

TEST_F(TranslateTest, LoadLanguageTakesExactlyGerman)
{
    // A different case, a leading blank or the German name of the language is not accepted. The
    // index is then -1 and texts come back in English.
    for (const char *word : { "german", " German", "Deutsch", "English", "" }) {
        FModule.LoadLanguage(QLatin1String(word));
        EXPECT_EQ(FModule.Localizer->LanguageIndex(), -1) << word;
        EXPECT_EQ(TranslateText("Name is empty."), "Name is empty.") << word;
    }
    FModule.LoadLanguage("German");
    // 0 is the position of the language among the table's numbered sections, not its locale
    // number.
    EXPECT_EQ(FModule.Localizer->LanguageIndex(), 0);
}

TEST_F(TranslateTest, TranslateFormat)
{
    FModule.LoadLanguage("German");
    // The look-up happens on the format, before the argument is filled in: Delete "%s"? has the
    // key part Delete_s_, which leads to the German format with its own %s. Filled in first, the
    // key part would be Delete_Sales_, different for every name.
    EXPECT_EQ(TranslateFormat("Delete \"%s\"?", "Sales"), QString::fromUtf8("\"Sales\" löschen?"));
    FModule.LoadLanguage(QString());
    EXPECT_EQ(TranslateFormat("Delete \"%s\"?", "Sales"), "Delete \"Sales\"?");
}

TEST(FormatTextTest, Placeholders)
{
    const struct
    {
        const char *Format;
        QVariantList Arguments;
        const char *Result;
    } cases[] = {
        { "%s has %d rows", { "Sales", 12 }, "Sales has 12 rows" },
        { "100%% of %s", { "x" }, "100% of x" },
        { "%1:s %0:s %s", { "a", "b" }, "b a b" },
        { "[%5s][%-5s]", { "ab", "cd" }, "[   ab][cd   ]" },
        { "%.3d|%x|%.4x", { 7, 255, 255 }, "007|FF|00FF" },
        { "%d", { -42 }, "-42" },
        { "%.2f %f", { 3.14159, 2 }, "3.14 2.00" },
        { "%n", { 1234567.891 }, "1,234,567.89" },
        { "%.2s", { "abcdef" }, "ab" },
        // Nothing fits: the placeholder stays, nothing is lost and nothing crashes.
        { "%s and %s", { "one" }, "one and %s" },
        { "%d", { "not a number" }, "%d" },
        { "%q %", { "x" }, "%q %" },
        { "%99999999999d", { 1 }, "%99999999999d" },
        { "plain", {}, "plain" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatText(QLatin1String(c.Format), c.Arguments), QLatin1String(c.Result))
            << c.Format;
}

// A small form with one component of each kind that is translated.
struct TSampleForm
{
    TSampleForm()
    {
        Form.setObjectName("SampleForm");
        Form.setWindowTitle("Message");
        auto *layout = new QVBoxLayout(&Form);
        Label = new QLabel("Name is empty.", &Form);
        Label->setObjectName("LabelName");
        // Has the same text as Label, so when a test excludes it, a difference between the two can
        // only come from the exclusion.
        Kept = new QLabel("Name is empty.", &Form);
        Kept->setObjectName("LabelKept");
        Button = new QPushButton("Cancel", &Form);
        Button->setObjectName("ButtonCancel");
        Check = new QCheckBox("Yes", &Form);
        Check->setObjectName("CheckYes");
        Radio = new QRadioButton("No", &Form);
        Radio->setObjectName("RadioNo");
        Group = new QGroupBox("Copy", &Form);
        Group->setObjectName("GroupCopy");
        Tabs = new QTabWidget(&Form);
        Tabs->setObjectName("PageControl");
        // The pages are created without a parent; addTab hands them to the tab widget, which
        // deletes them.
        Tabs->addTab(new QWidget, "Yes");
        Tabs->addTab(new QWidget, "Unknown");
        Tree = new QTreeWidget(&Form);
        Tree->setObjectName("TreeList");
        Tree->setHeaderLabels({ "Sum", "Count", "Nothing like this" });
        Table = new QTableView(&Form);
        Table->setObjectName("GridView");
        Model = new QStandardItemModel(0, 2, &Form);
        Model->setHorizontalHeaderLabels({ "Average", "Year" });
        // A view does not take ownership of its model, which is why the model has the form as its
        // parent.
        Table->setModel(Model);
        Bar = new QToolBar("Message", &Form);
        Bar->setObjectName("BarFile");
        Action = new QAction("Delete", &Form);
        Action->setObjectName("MenuFileDelete");
        // Replaces the caption given to the constructor, so the tests expect the translation of
        // "Copy", not of "Delete".
        Action->setText("Copy");
        Bar->addAction(Action);
        Popup = new QMenu(&Form);
        Popup->setObjectName("PopupFile");
        // Its parent is Owner, so a walk through the form's children does not meet it; it can be
        // reached only through the action list of Popup.
        Foreign = new QAction("Cancel", &Owner); // a menu item the form does not own
        Popup->addAction(Foreign);
        Popup->addAction(Action);
        Panel = new QFrame(&Form);
        Panel->setObjectName("PanelTop");
        Panel->setWindowTitle("Panel caption");
        Buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &Form);
        Buttons->setObjectName("ButtonBox");
        // The list type is spelled out because the pointers have different classes, from which no
        // common type would be deduced.
        for (QWidget *widget : std::initializer_list<QWidget *> {
                 Label, Kept, Button, Check, Radio, Group, Tabs, Tree, Table, Bar, Panel, Buttons })
            layout->addWidget(widget);
    }

    // Declared before Form and therefore destroyed after it, so Foreign outlives the menu that
    // shows it. The pointers below own nothing: their objects go with Form or Owner.
    QObject Owner;
    QDialog Form;
    QLabel *Label, *Kept;
    QPushButton *Button;
    QCheckBox *Check;
    QRadioButton *Radio;
    QGroupBox *Group;
    QTabWidget *Tabs;
    QTreeWidget *Tree;
    QTableView *Table;
    QStandardItemModel *Model;
    QToolBar *Bar;
    QAction *Action, *Foreign;
    QMenu *Popup;
    QFrame *Panel;
    QDialogButtonBox *Buttons;
};

TEST_F(TranslateTest, TranslateFormCaptionsFollowTheLanguageAtCreation)
{
    FModule.LoadLanguage("German");
    {
        // The inner block destroys the German form before the language changes, so the second half
        // starts from a newly built one.
        TSampleForm sample;
        TranslateFormExcept(&sample.Form, { sample.Kept });
        EXPECT_EQ(sample.Form.windowTitle(), "Meldung");
        EXPECT_EQ(sample.Label->text(), "Name ist leer.");
        EXPECT_EQ(sample.Kept->text(), "Name is empty.") << "excluded";
        EXPECT_EQ(sample.Button->text(), "Abbrechen");
        EXPECT_EQ(sample.Check->text(), "Ja");
        EXPECT_EQ(sample.Radio->text(), "Nein");
        EXPECT_EQ(sample.Group->title(), "Kopieren");
        EXPECT_EQ(sample.Tabs->tabText(0), "Ja");
        EXPECT_EQ(sample.Tabs->tabText(1), "Unbekannt");
        EXPECT_EQ(sample.Tree->headerItem()->text(0), "Summe");
        EXPECT_EQ(sample.Tree->headerItem()->text(1), "Anzahl");
        EXPECT_EQ(sample.Tree->headerItem()->text(2), "Nothing like this");
        EXPECT_EQ(sample.Model->headerData(0, Qt::Horizontal).toString(), "Mittelwert");
        EXPECT_EQ(sample.Model->headerData(1, Qt::Horizontal).toString(), "Jahr");
        EXPECT_EQ(sample.Bar->windowTitle(), "Meldung");
        // An action in a toolbar and a menu is translated once; its hint is its caption.
        EXPECT_EQ(sample.Action->text(), "Kopieren");
        EXPECT_EQ(sample.Action->toolTip(), "Kopieren");
        EXPECT_EQ(sample.Foreign->text(), "Abbrechen");
        EXPECT_EQ(sample.Panel->windowTitle(), "") << "a panel's caption is cleared";
    }
    // A form created after the language changed shows the English texts.
    FModule.LoadLanguage(QString());
    TSampleForm sample;
    TranslateForm(&sample.Form);
    EXPECT_EQ(sample.Form.windowTitle(), "Message");
    EXPECT_EQ(sample.Label->text(), "Name is empty.");
    EXPECT_EQ(sample.Kept->text(), "Name is empty.");
    EXPECT_EQ(sample.Button->text(), "Cancel");
    EXPECT_EQ(sample.Tree->headerItem()->text(0), "Sum");
    EXPECT_EQ(sample.Action->text(), "Copy");
    // The panel's caption is cleared without a language too, so the clearing does not depend on a
    // translation.
    EXPECT_EQ(sample.Panel->windowTitle(), "");
}

TEST_F(TranslateTest, ExcludedActionStaysInItsMenu)
{
    FModule.LoadLanguage("German");
    TSampleForm sample;
    // Action is a child of the form and also sits in the toolbar and the menu. The exclusion has
    // to hold on all these ways, while its neighbour in the same menu is still translated.
    TranslateFormExcept(&sample.Form, { sample.Action });
    EXPECT_EQ(sample.Action->text(), "Copy");
    EXPECT_EQ(sample.Foreign->text(), "Abbrechen");
}

TEST_F(TranslateTest, QtOwnTextsFollowTheLanguage)
{
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    QPushButton *cancel = box.button(QDialogButtonBox::Cancel);
    // Read before any language is loaded and compared at the end, because the wording and its &
    // mark may depend on the platform.
    const QString english = cancel->text();
    ASSERT_FALSE(english.isEmpty());

    FModule.LoadLanguage("German");
    // Qt passes a language change on to top-level widgets as a posted event, so the button gets
    // its new text only once events are processed.
    QCoreApplication::processEvents();
    // text() returns a copy, so removing the mnemonic mark does not alter the button.
    EXPECT_EQ(cancel->text().remove(u'&'), "Abbrechen");
    // TranslateForm leaves Qt's standard buttons to Qt.
    TranslateForm(&box);
    EXPECT_EQ(cancel->text().remove(u'&'), "Abbrechen");

    FModule.LoadLanguage(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(cancel->text(), english);
}

TEST_F(TranslateTest, ToolbarEditTakesTheButtonFaceWithoutSkin)
{
    QWidget form;
    auto *bar = new QToolBar(&form);
    auto *edit = new QLineEdit;
    bar->addWidget(edit);
    TranslateForm(&form);
    // Compares two roles of the same palette, so the test does not depend on the colours of the
    // platform's style.
    EXPECT_EQ(edit->palette().color(QPalette::Base), edit->palette().color(QPalette::Button));
}

TEST_F(TranslateTest, HandlersSeeEveryComponent)
{
    // Handlers stay for the rest of the program, so this one writes to a static list.
    static QStringList seen;
    // The list outlives the test, so a repeated run in one process would otherwise start with the
    // names of the run before.
    seen.clear();
    // The initializer of a static runs once per process, so a repeated run does not register a
    // second handler, which would append each name twice.
    static const bool added = [] {
        AddTranslateHandler([](QObject *iComponent) {
            if (iComponent->objectName().startsWith("Custom"))
                seen.append(iComponent->objectName());
        });
        return true;
    }();
    ASSERT_TRUE(added);
    QWidget form;
    auto *one = new QWidget(&form);
    one->setObjectName("CustomOne");
    // A child of one, not of the form itself, and excluded below: the expected list shows that an
    // excluded component does not reach the handlers and that the other is reported exactly once.
    auto *two = new QWidget(one);
    two->setObjectName("CustomTwo");
    TranslateFormExcept(&form, { two });
    EXPECT_EQ(seen, QStringList { "CustomOne" });
}

TEST(TranslateWithoutModuleTest, TextsStayAsWritten)
{
    // This is a plain TEST without the fixture, so no module may exist here. If one were still
    // registered, the calls below would not test the case without a module, hence the ASSERT.
    ASSERT_EQ(StyleModuleForm, nullptr);
    EXPECT_EQ(TranslateText("Name is empty."), "Name is empty.");
    EXPECT_EQ(TranslateIdentifier("Asc"), "Asc");
    EXPECT_EQ(TranslateDescription("Command Input"), "");
}

} // namespace

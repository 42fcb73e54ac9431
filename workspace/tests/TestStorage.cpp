// The workspace text: every value kind and rule written, read and written again with the same
// bytes; the forgiving reader; names, loading state and the clipboard form.

#include "workspace/ComponentReader.h"
#include "workspace/UtilStorage.h"
#include "workspace/Workspace.h"
#include "workspace/tests/support/TestObjects.h"

#include "core/logic/UtilTranslate.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Fixed ids let the expected texts spell out the Uid lines byte for byte; a workspace or probe
// left alone gets its id from its constructor.
const QString WorkspaceUid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
const QString ProbeUid = QStringLiteral("{00000000-0000-0000-0000-000000000002}");

// The workspace is the owner of the new probe, so callers get a plain pointer they must not
// delete. iParent only decides where the probe is nested: a probe given another probe as parent is
// written inside that one's block, but still belongs to the workspace.
TProbeObject *AddProbe(TWorkspace *iWorkspace, const QString &iName, TWorkspaceControl *iParent)
{
    auto *probe = new TProbeObject(iWorkspace);
    QString error;
    EXPECT_TRUE(probe->SetName(iName, error));
    probe->SetParent(iParent);
    return probe;
}

// Saves the workspace and checks that a successful save leaves the error text empty. The checks
// are EXPECT ones, so after a failure the text is still returned and the caller's comparison shows
// what was written.
QString Write(const TWorkspace *iWorkspace)
{
    QString text;
    QString error;
    EXPECT_TRUE(SaveWorkspaceToText(iWorkspace, text, error));
    EXPECT_EQ(error, "");
    return text;
}

// Trailing blanks and lines of indentation only removed.
QString Stripped(const QString &iText)
{
    // The writer leaves such blanks in two places. A wrapped string starts with "Caption = " and a
    // break, which becomes "Caption =" here, and a wrapped element of a string list is preceded by
    // a line of six blanks, which goes altogether.
    QStringList lines;
    for (QString line : iText.split(QStringLiteral("\r\n"))) {
        while (line.endsWith(u' '))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line);
    }
    // The empty piece after the last line break was dropped in the loop, and join only puts breaks
    // between lines, so the closing one is added again.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString Repeat(const char *iText, int iCount)
{
    // The count is for the whole piece, not for characters: Repeat("#233", 64) gives 256
    // characters of text that stand for 64 characters of a string value.
    return QString::fromLatin1(iText).repeated(iCount);
}

// Gives each test a registered probe class, an empty probe log and the two halves of a round trip:
// MakeWorkspace builds the source, Reread loads its text elsewhere and writes it again.
class Storage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before every test of the fixture, so registering has to stand being repeated within
        // one process. Without it the reader would skip the TProbeObject blocks as an unknown
        // class.
        TProbeObject::Register();
        // The log outlives a single test, so entries of an earlier one would otherwise show up in
        // the comparisons of the loading order.
        ProbeLog().clear();
    }

    // A workspace with one probe P, both with fixed ids.
    TOwned<TWorkspace> MakeWorkspace(const std::function<void(TProbeObject *)> &iSetup)
    {
        TOwned<TWorkspace> workspace(new TWorkspace);
        workspace->SetUid(WorkspaceUid);
        TProbeObject *probe = AddProbe(workspace.get(), "P", workspace.get());
        // The id is set before iSetup runs, so a setup only has to touch what its case is about.
        probe->SetUid(ProbeUid);
        // An empty function is allowed and leaves the probe as constructed; the "defaults" case
        // passes nullptr for this.
        if (iSetup)
            iSetup(probe);
        return workspace;
    }

    // Reads iText into a new workspace and writes it again.
    QString Reread(const QString &iText, QString *oError = nullptr)
    {
        // A fresh workspace starts with an id and values of its own, so the second text can only
        // equal the first if everything that differs was really read from it.
        TOwned<TWorkspace> workspace(new TWorkspace);
        QString error;
        const bool ok = LoadWorkspaceFromText(workspace.get(), iText, error);
        // With oError the caller judges the outcome and a failed load is no test failure by
        // itself; without it the load has to succeed. In both cases what the workspace then holds
        // is written.
        if (oError)
            *oError = error;
        else
            EXPECT_TRUE(ok) << qPrintable(error);
        return Write(workspace.get());
    }
};

} // namespace

// The Color line is there although nobody set a colour: this property is written even at
// mcDefault. A workspace without a name has just its class in the header. The id differs from run
// to run, so it is taken from the object.
TEST_F(Storage, AnEmptyWorkspaceIsFourLines)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    const QString text = Write(workspace.get());
    EXPECT_EQ(text,
              "object TWorkspace\r\n  Uid = '" + workspace->Uid()
                  + "'\r\n  Color = mcDefault\r\nend\r\n");
    EXPECT_EQ(Reread(text), text);
}

TEST_F(Storage, TheExampleOfTheFormat)
{
    auto workspace = MakeWorkspace([](TProbeObject *iProbe) {
        iProbe->SetColor(mcBlue);
        iProbe->SetCaption("Region");
        iProbe->SetVisible(false);
        iProbe->SetLines({ "North", "South" });
        // This is the declared default of FillColor, though a new probe starts with clWhite.
        // Setting it makes the last Layout line disappear, which is why the expected text has
        // none. Shade and Items still appear, as they are written even when untouched.
        iProbe->Layout()->SetFillColor(12874308);
    });
    workspace->SetInfo("Owner's view");
    const QString text = Write(workspace.get());
    EXPECT_EQ(text,
              "object TWorkspace\r\n"
              "  Uid = '{00000000-0000-0000-0000-000000000001}'\r\n"
              "  Color = mcDefault\r\n"
              "  Info = 'Owner'#39's view'\r\n"
              "  object P: TProbeObject\r\n"
              "    Uid = '{00000000-0000-0000-0000-000000000002}'\r\n"
              "    Color = mcBlue\r\n"
              "    Visible = False\r\n"
              "    Shade = clBlack\r\n"
              "    Caption = 'Region'\r\n"
              "    Lines.Strings = (\r\n"
              "      'North'\r\n"
              "      'South')\r\n"
              "    Items = <>\r\n"
              "  end\r\n"
              "end\r\n");
}

// Each case: what is set on the probe, the exact lines expected in its block (or none), the
// property names that must not appear. Every case is read back and written again with the
// same bytes, also from the text stripped of trailing blanks and indentation-only lines.
TEST_F(Storage, EveryKindWrittenAndReadBack)
{
    // 64 is the longest string that stays on the line of its property. With 65 characters the
    // value moves to the next line and is cut into 64 and 1, joined by a plus sign.
    const QString long64 = Repeat("a", 64);
    const QString long65 = Repeat("a", 65);
    // Expected is searched as a piece of the whole text, so a case with an empty string there
    // passes that check whatever was written and rests on Absent and the round trip alone.
    // Expected pieces that span several lines also fix the order of the properties.
    const struct
    {
        const char *Name;
        std::function<void(TProbeObject *)> Setup;
        QString Expected;
        QStringList Absent;
    } cases[] = {
        { "defaults: only what has no default, and the sub-object's odd start",
          nullptr,
          "    Color = mcDefault\r\n    Shade = clBlack\r\n    Items = <>\r\n"
          "    Layout.FillColor = clWhite\r\n  end\r\n",
          { "Tag",
            "Category",
            "Info",
            "Count",
            "Active",
            "Visible",
            "Position",
            "Styles",
            "Frame",
            "Ratio",
            "Caption",
            "Lines",
            "Layout.Level",
            "Total",
            "Note" } },
        { "Tag first",
          [](TProbeObject *p) { p->SetTag(7); },
          "object P: TProbeObject\r\n    Tag = 7\r\n    Uid = ",
          {} },
        { "negative integer", [](TProbeObject *p) { p->SetCount(-5); }, "    Count = -5\r\n", {} },
        { "Booleans against their defaults",
          [](TProbeObject *p) {
              // Both values are the opposite of what a new probe has, Active false and Visible
              // true. That shows that a Boolean is left out for equalling its own default, not for
              // being False.
              p->SetActive(true);
              p->SetVisible(false);
          },
          "    Active = True\r\n    Visible = False\r\n",
          {} },
        { "enumeration",
          [](TProbeObject *p) { p->SetPosition(spBottom); },
          "    Position = spBottom\r\n",
          {} },
        { "set",
          [](TProbeObject *p) { p->SetStyles((1u << tsBold) | (1u << tsItalic)); },
          "    Styles = [tsBold, tsItalic]\r\n",
          {} },
        { "named colour",
          [](TProbeObject *p) { p->SetShade(0xFFFFFF); },
          "    Shade = clWhite\r\n",
          {} },
        { "unnamed colour",
          [](TProbeObject *p) { p->SetFrame(0xC47244); },
          "    Frame = 12874308\r\n",
          {} },
        { "colour equal to its default",
          [](TProbeObject *p) { p->SetFrame(0xFFFFFF); },
          "    Shade = clBlack\r\n",
          { "Frame" } },
        { "system colour",
          [](TProbeObject *p) { p->SetShade(TColor(0xFF000005)); },
          "    Shade = clWindow\r\n",
          {} },
        { "system colour 25 has no name",
          [](TProbeObject *p) { p->SetShade(TColor(0xFF000019)); },
          "    Shade = -16777191\r\n",
          {} },
        { "clNone and clDefault",
          [](TProbeObject *p) {
              // Both values lie outside the plain 24-bit colours but have names, so the names are
              // written and not 536870911 and 536870912. A value without a name falls back to the
              // signed number, as system colour 25 does: 0xFF000019 is -16777216 + 25 = -16777191.
              p->SetShade(0x1FFFFFFF);
              p->SetFrame(0x20000000);
          },
          "    Shade = clNone\r\n    Frame = clDefault\r\n",
          {} },
        { "float",
          [](TProbeObject *p) { p->SetRatio(2.25); },
          "    Ratio = 2.250000000000000000\r\n",
          {} },
        { "float with 16 digits",
          [](TProbeObject *p) { p->SetRatio(1.0 / 3); },
          "    Ratio = 0.333333333333333300\r\n",
          {} },
        { "negative float",
          [](TProbeObject *p) { p->SetRatio(-123456.789); },
          "    Ratio = -123456.789000000000000000\r\n",
          {} },
        { "small float",
          [](TProbeObject *p) { p->SetRatio(0.001); },
          "    Ratio = 0.001000000000000000\r\n",
          {} },
        { "large float",
          [](TProbeObject *p) { p->SetRatio(1e20); },
          "    Ratio = 1.000000000000000000E+20\r\n",
          {} },
        { "float 0 left out", [](TProbeObject *p) { p->SetRatio(0); }, "", { "Ratio" } },
        { "apostrophe",
          [](TProbeObject *p) { p->SetCaption("it's"); },
          "    Caption = 'it'#39's'\r\n",
          {} },
        { "line break and umlaut",
          [](TProbeObject *p) { p->SetCaption("a\r\nb\u00e4"); },
          "    Caption = 'a'#13#10'b'#228\r\n",
          {} },
        { "codes only", [](TProbeObject *p) { p->SetCaption("\t"); }, "    Caption = #9\r\n", {} },
        { "64 characters stay on the line",
          [long64](TProbeObject *p) { p->SetCaption(long64); },
          "    Caption = '" + long64 + "'\r\n",
          {} },
        { "65 characters wrap into 64 and 1",
          [long65](TProbeObject *p) { p->SetCaption(long65); },
          "    Caption = \r\n      '" + long64 + "' +\r\n      'a'\r\n",
          {} },
        { "a code counts as one character",
          [](TProbeObject *p) { p->SetCaption(QString(66, QChar(0xE9))); },
          "    Caption = \r\n      " + Repeat("#233", 64) + " +\r\n      #233#233\r\n",
          {} },
        { "empty strings left out",
          [](TProbeObject *p) {
              // An empty string is the default of these three and so needs no line. An empty
              // element of a string list is different, as the next case shows.
              p->SetCategory("");
              p->SetInfo("");
              p->SetCaption("");
          },
          "",
          { "Category", "Info", "Caption" } },
        { "string list",
          [](TProbeObject *p) {
              // The empty element in the middle must be written as '' to hold its place; left out,
              // the list would come back with two elements instead of three.
              p->SetLines({ "North", "", "it's" });
          },
          "    Lines.Strings = (\r\n      'North'\r\n      ''\r\n      'it'#39's')\r\n",
          {} },
        { "string list element of 65 characters",
          [long65](TProbeObject *p) { p->SetLines({ long65 }); },
          "    Lines.Strings = (\r\n      \r\n        '" + long64 + "' +\r\n        'a')\r\n",
          {} },
        { "empty string list left out", [](TProbeObject *p) { p->SetLines({}); }, "", { "Lines" } },
        { "collection",
          [](TProbeObject *p) {
              // The first item keeps its Width at the default, so only its Caption is written,
              // while the second shows both properties. The closing bracket follows the last
              // item's end on the same line.
              p->Items()->Add()->SetCaption("a");
              TProbeItem *second = p->Items()->Add();
              second->SetCaption("b");
              second->SetWidth(5);
          },
          "    Items = <\r\n      item\r\n        Caption = 'a'\r\n      end\r\n      item\r\n"
          "        Caption = 'b'\r\n        Width = 5\r\n      end>\r\n",
          {} },
        { "collection item with every property at its default",
          [](TProbeObject *p) { p->Items()->Add(); },
          "    Items = <\r\n      item\r\n      end>\r\n",
          {} },
        { "sub-object through its written properties",
          [](TProbeObject *p) { p->Layout()->SetLevel(3); },
          "    Layout.Level = 3\r\n    Layout.FillColor = clWhite\r\n",
          {} },
        { "sub-object with nothing written",
          [](TProbeObject *p) { p->Layout()->SetFillColor(12874308); },
          "",
          { "Layout" } },
        { "read-only and not stored never",
          [](TProbeObject *p) {
              // Count and Note both get a value, yet Note has no line, so a copy that is read back
              // loses it. The round trip still gives the same bytes because neither text mentions
              // it.
              p->SetCount(4);
              p->SetNote("x");
          },
          "",
          { "Total", "Note" } },
        { "NaN has no form: written as 0",
          [](TProbeObject *p) { p->SetRatio(std::numeric_limits<double>::quiet_NaN()); },
          "    Ratio = 0.000000000000000000\r\n",
          {} },
    };
    for (const auto &c : cases) {
        // Adds the case's name to each failure message below; the line number alone would be the
        // same for all cases.
        SCOPED_TRACE(c.Name);
        const auto workspace = MakeWorkspace(c.Setup);
        const QString text = Write(workspace.get());
        EXPECT_TRUE(text.contains(c.Expected)) << qPrintable(text);
        // The blank or dot after the name keeps a short name from matching a longer one that
        // starts alike. The dot form also finds properties written in parts, such as
        // Lines.Strings, and lets the single name Layout stand for all the properties of the
        // sub-object.
        for (const QString &name : c.Absent)
            EXPECT_FALSE(text.contains(QStringLiteral("    ") + name + u' ')
                         || text.contains(QStringLiteral("    ") + name + u'.'))
                << qPrintable(name) << "\n"
                << qPrintable(text);
        // Characters beyond 7 bits have to appear as codes, such as #228 for the umlaut above. The
        // ASSERT ends the whole test at the first one that does not, instead of reporting
        // character after character.
        for (const QChar ch : text)
            ASSERT_LT(ch.unicode(), 128) << "7-bit text";
        // The one case that cannot come back with the same bytes: the line with 0 is written, but
        // the value read from it equals the default, so the second text has no Ratio line. The
        // case is picked by its name, which therefore has to go on starting with "NaN".
        if (QString(c.Name).startsWith("NaN")) {
            EXPECT_FALSE(Reread(text).contains("Ratio")); // read as 0, the default
            continue;
        }
        // This holds for 1/3 too: the writer gives 16 digits and fills up with zeros, and
        // 0.3333333333333333 is enough to get the same double back.
        EXPECT_EQ(Reread(text), text);
        // The stripped text must lead to the full one again, so the blanks the writer leaves at
        // line ends carry no meaning for the reader.
        EXPECT_EQ(Reread(Stripped(text)), text);
    }
}

TEST_F(Storage, ReadingAppliesValuesThroughTheTables)
{
    // Written by hand in forms the writer does not use: hexadecimal numbers, words in another
    // case, strings joined on one line, doubled apostrophes, a list and a collection without line
    // breaks. The reader has to take them all, so a byte comparison would be of no use here and
    // the values are checked one by one.
    const QString text = QStringLiteral("object Named: TWorkspace\r\n"
                                        "  Category = 'C'\r\n"
                                        "  Color = mcRed\r\n"
                                        "  object P: TProbeObject\r\n"
                                        "    Count = $10\r\n"
                                        "    Active = true\r\n"
                                        "    Position = SPBOTTOM\r\n"
                                        "    Styles = []\r\n"
                                        "    Shade = clwhite\r\n"
                                        "    Frame = 4294967295\r\n"
                                        "    Ratio = 5\r\n"
                                        "    Caption = 'a' + #$41 + 'it''s'\r\n"
                                        "    Lines.Strings = ('x' 'y')\r\n"
                                        "    Items = <item [0] Width = 7 end>\r\n"
                                        "    Layout.Level = 15\r\n"
                                        "    object Q: TProbeObject\r\n"
                                        "    end\r\n"
                                        "  end\r\n"
                                        "end\r\n");
    TOwned<TWorkspace> workspace(new TWorkspace);
    QString error;
    // The checks below make sense only for a text read to its end, so a failure stops the test
    // here.
    ASSERT_TRUE(LoadWorkspaceFromText(workspace.get(), text, error)) << qPrintable(error);
    EXPECT_EQ(workspace->Name(), "Named"); // the header's name: the workspace had none
    EXPECT_EQ(workspace->Category(), "C");
    EXPECT_EQ(workspace->Color(), mcRed);
    // The cast is sound because the text declares P as TProbeObject. A null result stays null
    // through it, so the next line still catches a missing P.
    auto *p = static_cast<TProbeObject *>(workspace->FindComponent("P"));
    ASSERT_NE(p, nullptr);
    // The dollar sign marks a hexadecimal number: $10 is 16.
    EXPECT_EQ(p->Count(), 16);
    EXPECT_TRUE(p->Active());
    EXPECT_EQ(p->Position(), spBottom);
    EXPECT_EQ(p->Shade(), 0xFFFFFF);
    // 4294967295 is 0xFFFFFFFF. It is beyond the signed 32-bit range, but for a colour the same
    // bits are kept, which read as -1.
    EXPECT_EQ(p->Frame(), -1);
    // A whole number is accepted for a float property.
    EXPECT_EQ(p->Ratio(), 5.0);
    // Three pieces make up the value: 'a', then the code #$41, which is A, then 'it''s', where the
    // doubled apostrophe stands for one.
    EXPECT_EQ(p->Caption(), "aAit's");
    EXPECT_EQ(p->Lines(), QStringList({ "x", "y" }));
    ASSERT_EQ(p->Items()->Count(), 1);
    EXPECT_EQ(p->Items()->Item(0)->Width(), 7);
    EXPECT_EQ(p->Layout()->Level(), 10); // the setter's limit holds while loading too
    // The text has no FillColor line, and a new probe starts with clWhite. Since the writer leaves
    // out a value equal to its declared default, the reader has to set that default first;
    // otherwise a probe saved with 12874308 would come back white.
    EXPECT_EQ(p->Layout()->FillColor(), 12874308); // reset to the declared default
    // Q is nested in P's block and so becomes a control of P, although its owner is the workspace.
    ASSERT_EQ(p->ControlCount(), 1);
    EXPECT_EQ(p->Controls(0)->Name(), "Q");
    EXPECT_EQ(p->Controls(0)->Owner(), workspace.get()); // owned by the workspace

    // A workspace with a name keeps it.
    TOwned<TWorkspace> named(new TWorkspace);
    // The name is set before loading, since the header's name is taken only by a workspace that
    // has none.
    ASSERT_TRUE(named->SetName("Mine", error));
    ASSERT_TRUE(LoadWorkspaceFromText(named.get(), text, error));
    EXPECT_EQ(named->Name(), "Mine");
}

TEST_F(Storage, ATextWithoutUidKeepsTheConstructorsId)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    const QString before = workspace->Uid();
    QString error;
    ASSERT_TRUE(
        LoadWorkspaceFromText(workspace.get(),
                              "object TWorkspace\r\n  object P: TProbeObject\r\n  end\r\nend\r\n",
                              error));
    // Uid is no property that gets reset when its line is missing: the id from before the load has
    // to survive.
    EXPECT_EQ(workspace->Uid(), before);
    auto *p = static_cast<TProbeObject *>(workspace->FindComponent("P"));
    ASSERT_NE(p, nullptr);
    // The id in its usual form: 36 characters of digits and hyphens plus the two braces.
    EXPECT_EQ(p->Uid().size(), 38);
}

TEST_F(Storage, EveryObjectStaysLoadingUntilTheTextIsRead)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    QString error;
    ASSERT_TRUE(LoadWorkspaceFromText(workspace.get(),
                                      "object TWorkspace\r\n"
                                      "  object A: TProbeObject\r\n"
                                      "    Count = 1\r\n"
                                      "    object B: TProbeObject\r\n"
                                      "      Count = 1\r\n"
                                      "    end\r\n"
                                      "  end\r\n"
                                      "  object C: TProbeObject\r\n"
                                      "    Count = 1\r\n"
                                      "  end\r\n"
                                      "end\r\n",
                                      error));
    // Every value is set while loading (the declared default first, then the line), and
    // loading ends for all together, once, at the end.
    EXPECT_EQ(ProbeLog().filter(QRegularExpression("^(set|loaded) ")),
              QStringList({ "set A=0",
                            "set A=1",
                            "set B=0",
                            "set B=1",
                            "set C=0",
                            "set C=1",
                            "loaded A",
                            "loaded B",
                            "loaded C" }));
    EXPECT_FALSE(workspace->IsLoading());

    // The list reader ends each block's loading after that block.
    ProbeLog().clear();
    QList<TComponent *> list;
    // Blocks stand side by side here with no workspace block around them; the workspace is passed
    // twice, as owner and as parent.
    ASSERT_TRUE(LoadComponentsFromText("object D: TProbeObject\r\n  Count = 1\r\nend\r\n"
                                       "object E: TProbeObject\r\n  Count = 1\r\nend\r\n",
                                       workspace.get(),
                                       workspace.get(),
                                       list,
                                       error));
    // D is finished before E gets its first value, so what an object does at the end of loading
    // cannot count on later blocks of such a list. In a workspace text it can.
    EXPECT_EQ(ProbeLog().filter(QRegularExpression("^(set|loaded) ")),
              QStringList({ "set D=0", "set D=1", "loaded D", "set E=0", "set E=1", "loaded E" }));
}

// The forgiving reader: each text, its result, its error text and what the workspace holds.
TEST_F(Storage, TheReaderForgivesWhatItCanAndStopsAtSyntaxErrors)
{
    // The loop puts this head before each body and one "end" after it. A body that leaves a block
    // open therefore uses up that end for itself, and the workspace's own end is missing.
    const QString head = QStringLiteral("object TWorkspace\r\n");
    // An object counts as read once its own end was reached. That is why P stays when a later
    // block fails, while the object in which the error occurs goes, as Q does after "Count = = 3"
    // and P does after the open string.
    const struct
    {
        const char *Name;
        QString Body;
        bool Ok;
        QStringList Objects; // owner order
        // Kept as text so that an empty string can stand for the cases that leave no P. In the
        // case of values that do not fit, "2" shows that the first line was taken and the three
        // later ones changed nothing.
        QString Count; // P's Count afterwards, when P exists
    } cases[] = {
        { "unregistered class with nested blocks skipped silently",
          "  object X: TNoSuchClass\r\n    Count = 1\r\n    object Y: TProbeObject\r\n    end\r\n"
          "  end\r\n  object P: TProbeObject\r\n  end\r\n",
          true,
          { "P" },
          "0" },
        { "abstract classes skipped",
          "  object X: TWorkspaceControl\r\n  end\r\n  object F: TFilter\r\n  end\r\n"
          "  object C: TConsolidate\r\n  end\r\n",
          true,
          {},
          "" },
        { "collection classes skipped",
          "  object X: TFieldCollection\r\n  end\r\n  object Y: TGroupItem\r\n  end\r\n",
          true,
          {},
          "" },
        { "a nested workspace skipped",
          "  object W: TWorkspace\r\n    object P: TProbeObject\r\n"
          "    end\r\n  end\r\n",
          true,
          {},
          "" },
        { "an item list read",
          "  object I: TItems\r\n    Dimension = 'Region'\r\n  end\r\n",
          true,
          { "I" },
          "" },
        { "unknown properties of every value form skipped",
          "  object P: TProbeObject\r\n    Nope = 1\r\n    Nope.Deep = 'x'\r\n    Data = {0A0B\r\n"
          "      0C}\r\n    Flags = [a, b]\r\n    List = (1 'x' [a] (2))\r\n"
          "    Coll = <item A = 1 end item end>\r\n    Big = 1.5E+300\r\n    Fixed = 2.5s\r\n"
          "    Command.Input.Strings = ('x')\r\n    Count = 3\r\n  end\r\n",
          true,
          { "P" },
          "3" },
        { "values that do not fit keep what was there",
          "  object P: TProbeObject\r\n    Count = 2\r\n    Count = 'text'\r\n"
          "    Count = 99999999999\r\n    Count = 1.5\r\n    Active = 1\r\n    Position = "
          "spMiddle\r\n"
          "    Styles = [tsBold, tsNope]\r\n    Styles = [1]\r\n    Caption = 5\r\n"
          "    Lines = ('a')\r\n    Lines.Strings = (1 2)\r\n    Items = 5\r\n    Layout = 3\r\n"
          "    Frame = clNoSuch\r\n    Ratio = 'x'\r\n    Total = 9\r\n  end\r\n",
          true,
          { "P" },
          "2" },
        { "a syntax error stops; objects read before it stay",
          "  object P: TProbeObject\r\n  end\r\n  object Q: TProbeObject\r\n    Count = = 3\r\n"
          "  end\r\n",
          false,
          { "P" },
          "0" },
        { "an open string",
          "  object P: TProbeObject\r\n    Caption = 'open\r\n  end\r\n",
          false,
          {},
          "" },
        { "a missing end: P ends with the workspace's end",
          "  object P: TProbeObject\r\n",
          false,
          { "P" },
          "0" },
        { "a property after a nested block",
          "  object P: TProbeObject\r\n  end\r\n  Count = 1\r\n",
          false,
          { "P" },
          "0" },
        { "a code beyond UTF-16", "  Info = #70000\r\n", false, {}, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TOwned<TWorkspace> workspace(new TWorkspace);
        QString error;
        const bool ok = LoadWorkspaceFromText(workspace.get(), head + c.Body + "end\r\n", error);
        EXPECT_EQ(ok, c.Ok);
        // Skipped blocks and values leave no trace in the error text; it is filled only when
        // reading stops.
        EXPECT_EQ(error, c.Ok ? QString() : QStringLiteral("Error loading components."));
        QStringList objects;
        // Counts everything the workspace owns, nested objects included, so a skipped block that
        // left one of its inner objects behind would show up here.
        for (int i = 0; i < workspace->ComponentCount(); ++i) {
            objects.append(workspace->Components(i)->Name());
            // Loading has to be ended for the objects that stay after a syntax error too; left in
            // that state they would go on behaving as if half read.
            EXPECT_FALSE(workspace->Components(i)->IsLoading());
        }
        EXPECT_EQ(objects, c.Objects);
        if (auto *p = static_cast<TProbeObject *>(workspace->FindComponent("P")))
            EXPECT_EQ(QString::number(p->Count()), c.Count);
    }
}

TEST_F(Storage, SyntaxErrorsStayEnglishAndStoppedObjectsAreTranslated)
{
    // Has to live until the end of the test, because the translation is looked up while the loads
    // below run.
    TLocalizer localizer;
    ASSERT_TRUE(localizer.LoadResource());
    localizer.SetLanguageIndex(0); // German
    const QString german = TranslateText("Error loading components.");
    // Without this check a missing translation would make both messages equal, and the comparisons
    // below could not tell the two kinds of failure apart.
    ASSERT_NE(german, "Error loading components.");

    TOwned<TWorkspace> workspace(new TWorkspace);
    QString error;
    EXPECT_FALSE(LoadWorkspaceFromText(workspace.get(), "object TWorkspace\r\n  = \r\nend", error));
    EXPECT_EQ(error, "Error loading components.");

    // Nesting too deep for any workspace stops the reading of objects.
    QString deep = "object TWorkspace\r\n";
    // Each block is opened inside the one before, 300 levels deep with P0 outermost. The loop
    // after it closes them all, so the text has no syntax error and only its depth can stop the
    // reader.
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("object P%1: TProbeObject\r\n").arg(i);
    for (int i = 0; i < 300; ++i)
        deep += QStringLiteral("end\r\n");
    deep += QStringLiteral("end\r\n");
    EXPECT_FALSE(LoadWorkspaceFromText(workspace.get(), deep, error));
    // The same message as for a syntax error, but in the chosen language.
    EXPECT_EQ(error, german);
    EXPECT_EQ(workspace->ComponentCount(), 0); // the partly read chain went

    // A list of values nested without end is a syntax error, not a crash.
    EXPECT_FALSE(LoadWorkspaceFromText(
        workspace.get(), "object TWorkspace\r\n  X = " + QString(100000, u'(') + "\r\nend", error));
    EXPECT_EQ(error, "Error loading components.");
}

TEST_F(Storage, ClashingNamesAreRenamedAndListed)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    // Takes the name that both blocks of the text below ask for.
    AddProbe(workspace.get(), "ItemsFilter1", workspace.get());
    const QString text
        = "object ItemsFilter1: TProbeObject\r\n  object ItemsFilter1: TProbeObject\r\n"
          "  end\r\nend\r\n";
    TComponentReader reader(text);
    TWorkspaceControl *object = nullptr;
    // The outer block finds ItemsFilter1 taken, drops the number and gets the free ItemsFilter.
    // For the inner block both of these are in use, so the next number is tried and it becomes
    // ItemsFilter2.
    ASSERT_EQ(reader.ReadComponent(workspace.get(), workspace.get(), object),
              TComponentReader::rrOk);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Name(), "ItemsFilter");
    ASSERT_EQ(object->ControlCount(), 1);
    EXPECT_EQ(object->Controls(0)->Name(), "ItemsFilter2");
    // The pair of the first rename only: the header name was listed already.
    ASSERT_EQ(reader.Names().size(), 1);
    EXPECT_EQ(reader.Names()[0].Old, "ItemsFilter1");
    EXPECT_EQ(reader.Names()[0].New, "ItemsFilter");
    // The lookup ignores case. Both blocks bore this name in the text, and the answer is the new
    // name of the outer one, the only pair listed.
    EXPECT_EQ(reader.TranslateName("itemsfilter1"), "ItemsFilter");
    // A name that was not changed comes back as it is, so callers need not check first whether
    // there was a renaming.
    EXPECT_EQ(reader.TranslateName("Other"), "Other");
}

TEST_F(Storage, PasteRenamesKeepsIdsAndNeedsTheClipboardForm)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    TProbeObject *original = AddProbe(workspace.get(), "ItemsFilter1", workspace.get());
    AddProbe(workspace.get(), "Child", original);
    // A value other than the default, so that it gets a line in the text and the copy can show
    // that it was carried over.
    original->SetCount(9);
    TProbeObject *other = AddProbe(workspace.get(), "Other", workspace.get());

    QString clip;
    QString error;
    ASSERT_TRUE(
        SaveComponentsToClipboardText({ original, nullptr, other }, workspace.get(), clip, error));
    EXPECT_TRUE(clip.startsWith("ComponentCount=2\r\nobject ItemsFilter1: TProbeObject\r\n"))
        << qPrintable(clip);

    QList<TComponent *> pasted;
    ASSERT_TRUE(LoadComponentsFromClipboardText(clip, workspace.get(), pasted, error))
        << qPrintable(error);
    ASSERT_EQ(pasted.size(), 2);
    auto *copy = static_cast<TProbeObject *>(pasted[0]);
    EXPECT_EQ(copy->Name(), "ItemsFilter");
    // Only names are made unique. After a paste the original and its copy share one id, so within
    // a workspace an id need not point to a single object.
    EXPECT_EQ(copy->Uid(), original->Uid());
    EXPECT_EQ(copy->Count(), 9);
    EXPECT_EQ(copy->Parent(), workspace.get());
    ASSERT_EQ(copy->ControlCount(), 1);
    // Child has no number to drop and its plain name is in use, so it gets the first number, as
    // Other does below.
    EXPECT_EQ(copy->Controls(0)->Name(), "Child1");
    EXPECT_EQ(pasted[1]->Name(), "Other1");
    EXPECT_EQ(copy->LoadedCalls, 1);

    // The same text once more: ItemsFilter now belongs to the first copy and ItemsFilter1 to the
    // original, so 2 is next. The new copy stands at index 0, which shows that the list is filled
    // anew and not added to.
    ASSERT_TRUE(LoadComponentsFromClipboardText(clip, workspace.get(), pasted, error));
    EXPECT_EQ(pasted[0]->Name(), "ItemsFilter2");

    // Not the clipboard form: nothing is read.
    const int count = workspace->ComponentCount();
    // Without its first character the text no longer begins with the ComponentCount line.
    EXPECT_FALSE(LoadComponentsFromClipboardText(clip.mid(1), workspace.get(), pasted, error));
    // False with an empty error means that the text is not in the clipboard form, which is
    // different from a text that could not be read to its end.
    EXPECT_EQ(error, "");
    EXPECT_TRUE(pasted.isEmpty());
    EXPECT_EQ(workspace->ComponentCount(), count);
}

TEST_F(Storage, ListsOfBlocks)
{
    TOwned<TWorkspace> workspace(new TWorkspace);
    // Starts with one entry to show that the list is emptied even when there is nothing to read.
    QList<TComponent *> list { nullptr };
    QString error;
    // An empty text gives false without an error text, so the result alone does not tell a failure
    // from nothing read.
    EXPECT_FALSE(LoadComponentsFromText("", workspace.get(), workspace.get(), list, error));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(error, "");

    QString text;
    // Starts at a value no count can have, so the 0 below must have been set by the call.
    int count = -1;
    EXPECT_FALSE(SaveComponentsToText({}, nullptr, text, count, error));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(SaveWorkspaceToText(nullptr, text, error));
    EXPECT_EQ(text, "");

    // A skipped block adds nothing; an error keeps the blocks before it.
    ASSERT_FALSE(LoadComponentsFromText("object A: TProbeObject\r\nend\r\n"
                                        "object W: TWorkspace\r\nend\r\n"
                                        "object B: TProbeObject\r\nend\r\n"
                                        "object C: TProbeObject\r\n  Count = \r\nend\r\n",
                                        workspace.get(),
                                        workspace.get(),
                                        list,
                                        error));
    EXPECT_EQ(error, "Error loading components.");
    // A and B are left. The workspace block between them is skipped without a gap or a null entry,
    // and C goes because its Count line has no value.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]->Name(), "B");
    // Matches the list: C does not stay behind in the workspace as an object nobody was told
    // about.
    EXPECT_EQ(workspace->ComponentCount(), 2);
}

TEST_F(Storage, TheRegisteredClassesInTheirOrder)
{
    QStringList names;
    for (const TWorkspaceClass &type : WorkspaceClasses())
        names.append(QString::fromLatin1(type.Name));
    // Just the first 19 are compared, because the fixture has also registered TProbeObject. The
    // order is not alphabetical throughout: TWorkspaceControl stands before TFieldCollection.
    EXPECT_EQ(names.mid(0, 19),
              QStringList({ "TConsolidate",
                            "TConsolidateFormula",
                            "TConsolidateRecords",
                            "TConsolidateRecordsWithTotals",
                            "TConsolidateTree",
                            "TWorkspaceControl",
                            "TFieldCollection",
                            "TFieldItem",
                            "TFilter",
                            "TFilterCollection",
                            "TFilterItem",
                            "TGroupCollection",
                            "TGroupItem",
                            "TItems",
                            "TItemsFilter",
                            "TTableFilter",
                            "TTreeFilter",
                            "TTreeItems",
                            "TWorkspace" }));
    // Class names are found in any case. The ASSERT also guards the next line, which uses the
    // result of the same lookup without a check.
    ASSERT_NE(FindWorkspaceClass(u"tworkspace"), nullptr);
    EXPECT_EQ(FindWorkspaceClass(u"TWorkspace")->Class, &TWorkspace::staticMetaObject);
    EXPECT_EQ(FindWorkspaceClass(u"TNoSuchClass"), nullptr);
    // A factory given to an abstract or collection class is not taken.
    RegisterWorkspaceClass({ .Name = "TFilter", .Create = CreateWorkspaceObject<TProbeObject> });
    // With no factory the class can be found but not created, in line with the reader passing over
    // a TFilter block without an error.
    EXPECT_EQ(FindWorkspaceClass(u"TFilter")->Create, nullptr);
}

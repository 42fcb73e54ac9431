#pragma once

// The test add-in library as the tests see it: its class ids, its probe interface and its
// worksheet functions. Only interfaces cross the library boundary.

#include "platform/excel/ExcelAddin.h"
#include "platform/excel/HostTaskPane.h"

#include <QStringList>

#include <functional>

// Starts, journals what it sees, posts messages and offers TESTADDIN_ECHO, TESTADDIN_KIND and
// TESTADDIN_NESTED. Its start hands over the ribbon tab "TestTab" (group "TestGroup": large
// button "TestLarge", button "TestRegular", label "TestLabel", check box "TestCheck", menu
// "TestMenu" of button "TestMenuButton", separator and check box "TestMenuCheck", split button
// "TestSplit" with button "TestSplitButton") and the task-pane item "TTestPane", docked left.
constexpr TGuid CLASS_TestAddin = ComGuid("{3F5C2A71-8B1E-4D60-9A27-C4E8B0D1F362}");
// Its factory's creator fails, so CreateInstance fails.
constexpr TGuid CLASS_TestAddinNoObject = ComGuid("{7A0E4C93-1D5B-4F28-B6E3-2C9D8F1A0B47}");
// Posts a message from its start, then fails the start.
constexpr TGuid CLASS_TestAddinStartFails = ComGuid("{D2B86F04-5C3A-4E19-8F70-A1E6C4B93D25}");

// Its start hands over a ribbon tab, then asks for a task-pane item without a factory.
constexpr TGuid CLASS_TestAddinNoFactory = ComGuid("{9C41E6B8-2F07-4D3A-8B15-E0A7C3D96F21}");

class ITestAddinProbe : public IUnknown
{
public:
    static constexpr TGuid Iid = ComGuid("{0E9D3B62-7F14-4A85-B2C6-5D8A1E3F7C90}");

    // What the add-in saw, in order: "start ...", "scheme N", "message N <target>", events,
    // function calls.
    virtual QStringList Journal() = 0;
    // Posts through the add-in's site.
    virtual void Post(int iMsg, IUnknown *iTarget) = 0;
    // Called by the add-in's message handler after it journalled the message.
    virtual void SetMessageHandler(std::function<void(int iMsg, IUnknown *iTarget)> iHandler) = 0;
    // What its panes saw: "create|resize|after-cell-edit|destroy <workbook name>".
    virtual QStringList PaneJournal() = 0;
    // Its task-pane item, through the site.
    virtual ITaskPaneItem *PaneItem() = 0;
    // Changes the tab: "TestLarge" captioned "Large 2", "TestRegular" hidden, "TestLabel"
    // disabled, "TestCheck" pressed; then invalidates it.
    virtual void ChangeRibbon() = 0;

protected:
    ~ITestAddinProbe() = default;
};

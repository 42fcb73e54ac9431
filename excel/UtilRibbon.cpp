/*
 * Walks the tree of controls under the ribbon tab to load glyphs, translate captions, find a
 * control by Id and switch controls on or off. Each walk is a recursive helper with its own choice
 * of kinds to descend into, so a new kind must be considered in each of them. The public functions
 * start the walk at the tab; loading, localizing and enabling then ask the host to read the tab
 * again, while the two setters leave that to the caller. Glyph pictures come from the global
 * StyleModuleForm.
 */
#include "excel/UtilRibbon.h"

#include "core/forms/StyleModule.h"
#include "core/logic/UtilTranslate.h"

#include <QIcon>
#include <QPixmap>

namespace {

using TControls = std::vector<TRibbonControlPtr>;

// Tag 1 or 3: the caption stays as it is and enabling passes the control by.
bool Untouched(const TRibbonControl &iControl)
{
    return iControl.Tag == 1 || iControl.Tag == 3;
}

// These kinds keep entries in Items, apart from Children; a gallery has both, so it is also in
// HasControls.
bool HasItems(TRibbonKind iKind)
{
    return iKind == TRibbonKind::ComboBox || iKind == TRibbonKind::DropDown
        || iKind == TRibbonKind::Gallery;
}

// The kinds whose contained controls the glyph and caption walks visit.
bool HasControls(TRibbonKind iKind)
{
    switch (iKind) {
    case TRibbonKind::Group:
    case TRibbonKind::Box:
    case TRibbonKind::ButtonGroup:
    case TRibbonKind::Menu:
    case TRibbonKind::SplitButton:
    case TRibbonKind::Gallery:
        return true;
    default:
        return false;
    }
}

void CopyGlyph(const TImageList *iList, int iIndex, QImage &oBitmap)
{
    // Emptying the target first means a missing list, an index outside it or a null icon leaves no
    // earlier picture behind. With a Count of 5 the valid indexes are 0 to 4.
    oBitmap = QImage();
    if (!iList || iIndex < 0 || iIndex >= iList->Count())
        return;
    const QIcon icon = iList->Icon(iIndex);
    if (!icon.isNull())
        oBitmap = icon.pixmap(iList->ImageSize()).toImage();
}

void LoadGlyph(TRibbonControl &ioControl, bool iLarge)
{
    if (iLarge)
        LoadLargeGlyph(ioControl.Glyph, ioControl.ImageIndex);
    else
        LoadSmallGlyph(ioControl.Glyph, ioControl.ImageIndex);
}

void LoadGlyphs(const TControls &iControls)
{
    for (const TRibbonControlPtr &control : iControls) {
        // Boxes and button groups get no glyph themselves, yet HasControls below still leads to
        // their content.
        switch (control->Kind) {
        case TRibbonKind::Button:
        case TRibbonKind::Menu:
        case TRibbonKind::SplitButton:
        case TRibbonKind::Gallery:
            LoadGlyph(*control, control->Size == TRibbonSize::Large);
            break;
        case TRibbonKind::Group:
            LoadGlyph(*control, true);
            break;
        case TRibbonKind::EditBox:
        case TRibbonKind::ComboBox:
        case TRibbonKind::DropDown:
            LoadGlyph(*control, false);
            break;
        default:
            break;
        }
        // Entries of a list take the small picture whatever the size of their owner.
        if (HasItems(control->Kind))
            for (const TRibbonControlPtr &item : control->Items)
                LoadGlyph(*item, false);
        if (HasControls(control->Kind))
            LoadGlyphs(control->Children);
    }
}

bool HasCaption(TRibbonKind iKind)
{
    switch (iKind) {
    case TRibbonKind::Button:
    case TRibbonKind::CheckBox:
    case TRibbonKind::ComboBox:
    case TRibbonKind::DropDown:
    case TRibbonKind::EditBox:
    case TRibbonKind::Gallery:
    case TRibbonKind::Group:
    case TRibbonKind::Label:
    case TRibbonKind::Menu:
    case TRibbonKind::SplitButton:
        return true;
    default:
        return false;
    }
}

void Translate(TRibbonControl &ioControl)
{
    // The current caption is both source and target, so a second run hands the already translated
    // text to TranslateText.
    if (!Untouched(ioControl))
        ioControl.Caption = TranslateText(ioControl.Caption);
}

void LocalizeControls(const TControls &iControls)
{
    for (const TRibbonControlPtr &control : iControls) {
        if (HasCaption(control->Kind))
            Translate(*control);
        if (HasItems(control->Kind))
            for (const TRibbonControlPtr &item : control->Items)
                Translate(*item);
        if (HasControls(control->Kind))
            LocalizeControls(control->Children);
    }
}

// Tests a control, then its items, then its children, before moving to the next sibling, so with
// duplicate Ids the earliest in that order wins. The pointer is borrowed from the tab and lasts no
// longer than the control does.
TRibbonControl *Find(const TControls &iControls, const QString &iId)
{
    for (const TRibbonControlPtr &control : iControls) {
        if (control->Id == iId)
            return control.get();
        if (HasItems(control->Kind))
            for (const TRibbonControlPtr &item : control->Items)
                if (item->Id == iId)
                    return item.get();
        switch (control->Kind) {
        case TRibbonKind::Group:
        case TRibbonKind::Box:
        case TRibbonKind::Menu:
        case TRibbonKind::SplitButton:
            if (TRibbonControl *inside = Find(control->Children, iId))
                return inside;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

void EnableControls(const TControls &iControls, bool iEnabled)
{
    for (const TRibbonControlPtr &control : iControls) {
        switch (control->Kind) {
        case TRibbonKind::Group:
            // A group passes the state on to its content; its own Enabled is not changed.
            EnableControls(control->Children, iEnabled);
            break;
        case TRibbonKind::Button:
        case TRibbonKind::CheckBox:
        case TRibbonKind::ComboBox:
        case TRibbonKind::DialogBoxLauncher:
        case TRibbonKind::DropDown:
        case TRibbonKind::EditBox:
        case TRibbonKind::Gallery:
        case TRibbonKind::Label:
        case TRibbonKind::Menu:
        case TRibbonKind::SplitButton:
            // A menu or split button gets its own flag set here, but the walk does not enter it,
            // so its children keep theirs.
            if (!Untouched(*control))
                control->Enabled = iEnabled;
            break;
        default:
            // Boxes and button groups stay as they are, with their content.
            break;
        }
    }
}

} // namespace

void LoadRibbonGlyphs(TAddinRibbon &ioRibbon)
{
    LoadGlyphs(ioRibbon.Tab->Controls);
    ioRibbon.Invalidate();
}

void LocalizeRibbon(TAddinRibbon &ioRibbon)
{
    ioRibbon.Tab->Caption = TranslateText(ioRibbon.Tab->Caption);
    LocalizeControls(ioRibbon.Tab->Controls);
    ioRibbon.Invalidate();
}

bool FindRibbonControl(const TAddinRibbon &iRibbon, const QString &iId, TRibbonControl *&oControl)
{
    // Written on a miss too, as null, which is why the setters may pass an uninitialised pointer;
    // the return converts it to true or false.
    oControl = Find(iRibbon.Tab->Controls, iId);
    return oControl;
}

void SetRibbonControlCaption(TAddinRibbon &ioRibbon, const QString &iId, const QString &iCaption)
{
    TRibbonControl *control;
    if (FindRibbonControl(ioRibbon, iId, control))
        control->Caption = iCaption;
}

void SetRibbonControlVisible(TAddinRibbon &ioRibbon, const QString &iId, bool iVisible)
{
    TRibbonControl *control;
    if (FindRibbonControl(ioRibbon, iId, control))
        control->Visible = iVisible;
}

void EnableRibbonControls(TAddinRibbon &ioRibbon, bool iEnabled)
{
    EnableControls(ioRibbon.Tab->Controls, iEnabled);
    ioRibbon.Invalidate();
}

void LoadSmallGlyph(QImage &oBitmap, int iIndex)
{
    // Without a style module the list is null and the glyph ends up empty.
    CopyGlyph(StyleModuleForm ? StyleModuleForm->Small : nullptr, iIndex, oBitmap);
}

void LoadLargeGlyph(QImage &oBitmap, int iIndex)
{
    CopyGlyph(StyleModuleForm ? StyleModuleForm->Large : nullptr, iIndex, oBitmap);
}

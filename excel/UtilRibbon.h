#pragma once

// Walks over the add-in's ribbon tab: glyphs from the style module's image lists, translated
// captions, controls by Id, enabling. Every walk visits the controls in collection order, depth
// first, and tells the host once, at its end, to read the tab again.

#include "platform/excel/HostRibbon.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// The add-in's tab and the request to the host to read it again.
struct TAddinRibbon
{
    std::shared_ptr<TRibbonTab> Tab = std::make_shared<TRibbonTab>();
    // Empty while no host shows the tab.
    std::function<void()> OnInvalidate;

    void Invalidate() const
    {
        if (OnInvalidate)
            OnInvalidate();
    }
};

// Every control's glyph, a copy of its picture: from the Large list for large buttons, menus,
// split buttons and galleries and for groups, else from the Small list. Check boxes and labels
// get none; a position outside the list gives an empty (0 by 0) image.
void LoadRibbonGlyphs(TAddinRibbon &ioRibbon);
// The tab's caption and every control's and item's caption translated, except those whose Tag
// is 1 or 3.
void LocalizeRibbon(TAddinRibbon &ioRibbon);
// The first control (or item of a combo box, drop-down or gallery) whose Id is iId, letter
// case included. Groups, boxes, menus and split buttons are searched inside; a gallery's own
// controls and a button group's content are not.
bool FindRibbonControl(const TAddinRibbon &iRibbon, const QString &iId, TRibbonControl *&oControl);
// Nothing when no control has that Id. The host reads the change at the next invalidation.
void SetRibbonControlCaption(TAddinRibbon &ioRibbon, const QString &iId, const QString &iCaption);
void SetRibbonControlVisible(TAddinRibbon &ioRibbon, const QString &iId, bool iVisible);
// Enabled of every control in the groups, except those whose Tag is 1 or 3; menus and split
// buttons are set whole, boxes and button groups are left with their content.
void EnableRibbonControls(TAddinRibbon &ioRibbon, bool iEnabled);
// A copy of picture iIndex of the style module's Small or Large list, at the list's size.
void LoadSmallGlyph(QImage &oBitmap, int iIndex);
void LoadLargeGlyph(QImage &oBitmap, int iIndex);

// Rows bound to objects that are freed afterwards, under AddressSanitizer: a field freed alone,
// a consolidation freed with its layout and fields, a workspace freed whole. A holder read or
// written after it was freed stops the program with a report.

#include "inspector/InspectorData.h"
#include "inspector/InspectorView.h"

#include "workspace/ConsolidateKinds.h"
#include "workspace/ConsolidateLayout.h"
#include "workspace/Workspace.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const TInspectorViewProperty *FindRow(const TInspectorView &iRegistry, const QString &iKey)
{
    const TInspectorViewProperty *row = iRegistry.OutputPaths().value(iKey);
    EXPECT_NE(row, nullptr) << qPrintable(iKey);
    return row;
}

TEST(InspectorDataAsan, FreedHoldersAreNeverTouched)
{
    TInspectorView registry;
    const TInspectorViewProperty *places
        = FindRow(registry, "Layout/Decimal Places#Integer#Integer#TPropertyInteger");
    const TInspectorViewProperty *header
        = FindRow(registry, "Layout/Header/Fill Color#Integer#TColor#TPropertyColor");
    const TInspectorViewProperty *name
        = FindRow(registry, "Manager/Name#UString#TComponentName#TPropertyName");
    ASSERT_TRUE(places && header && name);

    TWorkspace *workspace = new TWorkspace;
    auto *first = new TConsolidateTree(workspace);
    auto *second = new TConsolidateRecords(workspace);
    TFieldItem *a = first->Fields()->Add();
    TFieldItem *b = first->Fields()->Add();
    TFieldItem *c = second->Fields()->Add();

    TInspectorData fields(nullptr, places, false);
    fields.AddObject(a, "DecimalPlaces");
    fields.AddObject(b, "DecimalPlaces");
    fields.AddObject(c, "DecimalPlaces");
    TInspectorData layouts(nullptr, header, false);
    layouts.AddObject(first->Layout(), "HeaderFillColor");
    layouts.AddObject(second->Layout(), "HeaderFillColor");
    TInspectorData names(nullptr, name, false);
    names.AddObject(first, "Name");
    names.AddObject(second, "Name");

    // A field freed alone.
    first->Fields()->Delete(0);
    fields.SetValue(4);
    EXPECT_EQ(b->DecimalPlaces(), 4);
    EXPECT_EQ(c->DecimalPlaces(), 4);
    EXPECT_EQ(fields.Value(), QVariant());

    // A consolidation freed with its layout and fields.
    TComponent::Free(first);
    fields.SetValue(5);
    layouts.SetValue(255);
    names.SetValue("Renamed");
    EXPECT_EQ(c->DecimalPlaces(), 5);
    EXPECT_EQ(second->Layout()->HeaderFillColor(), 255);
    EXPECT_EQ(second->Name(), "Renamed");
    EXPECT_EQ(layouts.Value(), QVariant());

    // The whole workspace.
    TComponent::Free(workspace);
    fields.SetValue(6);
    layouts.SetValue(0);
    names.SetValue("Again");
    EXPECT_EQ(fields.Value(), QVariant());
    EXPECT_EQ(names.Value(), QVariant());
    for (const TDataObject &object : names.Objects())
        EXPECT_TRUE(object.Objects.IsGone());
}

} // namespace

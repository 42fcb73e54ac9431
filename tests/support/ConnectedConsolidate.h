#pragma once

// A consolidation connected to a result the test gives, without a server: the rows go through
// the server's reply format into the command's table, exactly as a run would leave them, the
// given fields become LoadedFieldItems with their result columns, and the consolidation is
// marked connected. Use:
//
//   TGivenResult(tree)
//       .Field(amount)                       // a "Double" column named "Amount" (its caption)
//       .Record("Sum", 1, "All", { 40.0 })
//       .Record("Item", 2, "A=Alpha", { 10.5 })
//       .Connect();
//
// Automatic columns come first as the kind has them: Level ("Integer"), Kind, Item or Text
// ("String"); Record fills them at the kind's own indices.

#include "core/logic/TypeCommand.h"
#include "core/logic/UtilCommand.h"
#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"
#include "workspace/Consolidate.h"
#include "workspace/FieldCollection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

class TGivenResult
{
public:
    explicit TGivenResult(TConsolidate *iConsolidate)
        : FConsolidate(iConsolidate)
    {
        for (int i = 0; i < iConsolidate->AutoFields(); ++i) {
            if (i == iConsolidate->AutoFieldLevel())
                FColumns.append({ QStringLiteral("Level"), QStringLiteral("Integer") });
            else if (i == iConsolidate->AutoFieldKind())
                FColumns.append({ QStringLiteral("Kind"), QStringLiteral("String") });
            else if (i == iConsolidate->AutoFieldText())
                FColumns.append({ QStringLiteral("Text"), QStringLiteral("String") });
            else
                FColumns.append({ QStringLiteral("Item"), QStringLiteral("String") });
            FLoaded.append(nullptr);
        }
    }

    // The next result column, for iFieldItem (which joins LoadedFieldItems; not after an extra
    // column, whose place it would take in the mapping). iType: a word of
    // the reply ("Double", "String", ...); empty: "Double" for a number field, else "String".
    // iName: the column's name in the reply; empty: the field's caption.
    TGivenResult &Field(TFieldItem *iFieldItem,
                        const QString &iType = QString(),
                        const QString &iName = QString())
    {
        EXPECT_FALSE(FExtra) << "a field column after an extra column";
        const QString type = !iType.isEmpty() ? iType
            : iFieldItem->IsDouble()          ? QStringLiteral("Double")
                                              : QStringLiteral("String");
        FColumns.append({ iName.isEmpty() ? iFieldItem->Caption() : iName, type });
        FLoaded.append(iFieldItem);
        return *this;
    }
    // A result column after the fields' that belongs to no field item (LoadedFieldItems does
    // not grow).
    TGivenResult &ExtraColumn(const QString &iName, const QString &iType)
    {
        FColumns.append({ iName, iType });
        FLoaded.append(nullptr);
        FExtra = true;
        return *this;
    }
    // A whole row: one value per result column. A Null value stays Null in the table.
    TGivenResult &Row(const QVariantList &iValues)
    {
        FRows.append(iValues);
        return *this;
    }
    // A row of a kind with automatic columns: the record kind, level and item (or text) at the
    // kind's indices (a kind without one ignores it), then iValues for the columns after them.
    TGivenResult &Record(const QString &iKind,
                         const QVariant &iLevel,
                         const QString &iItem,
                         const QVariantList &iValues)
    {
        QVariantList row;
        for (int i = 0; i < FConsolidate->AutoFields(); ++i) {
            if (i == FConsolidate->AutoFieldLevel())
                row.append(iLevel);
            else if (i == FConsolidate->AutoFieldKind())
                row.append(iKind);
            else
                row.append(iItem);
        }
        row.append(iValues);
        return Row(row);
    }

    int RecordCount() const { return int(FRows.size()); }

    // The result into Command's table, LoadedFieldItems (each field's CommandIndex its column),
    // the input filters loaded and the consolidation connected. Fails the test on a reply that
    // does not load.
    void Connect()
    {
        TReplyWriter writer;
        writer.WriteOutput({ QStringLiteral("OK") });
        writer.WriteStatistic({ QStringLiteral("Server Milliseconds=0") });
        writer.WriteFields(FColumns);
        writer.BeginRecords(qint32(FRows.size()));
        for (const QVariantList &row : FRows)
            writer.WriteRecord(row);
        writer.WriteEnd();
        const QByteArray reply = writer.Take();

        TCommand *command = FConsolidate->Command();
        command->Clear();
        TConnectionStream stream;
        ASSERT_TRUE(stream.Write(reply));
        QString error;
        ASSERT_TRUE(stream.Load(command->Output(), command->Statistic(), command->Table(), error))
            << qPrintable(error);
        // The reply format has no Null: set afterwards where the test gave one.
        for (qsizetype r = 0; r < FRows.size(); ++r)
            for (qsizetype c = 0; c < FRows.at(r).size(); ++c)
                if (FRows.at(r).at(c).isNull()
                    && FRows.at(r).at(c).typeId() == QMetaType::UnknownType)
                    command->Table().SetValue(qint32(r), qint32(c), QVariant());

        FConsolidate->ClearLoadedFieldItems();
        const int autoFields = FConsolidate->AutoFields();
        for (qsizetype c = autoFields; c < FLoaded.size(); ++c) {
            if (!FLoaded.at(c))
                continue;
            FLoaded.at(c)->SetCommandIndex(int(c));
            FConsolidate->AddLoadedFieldItem(FLoaded.at(c));
        }
        FConsolidate->LoadInput();
        FConsolidate->SetConnected(true);
    }

private:
    TConsolidate *FConsolidate;
    QList<TReplyWriter::TField> FColumns;
    QList<TFieldItem *> FLoaded; // per result column; nullptr for an automatic or extra one
    QList<QVariantList> FRows;
    bool FExtra = false;
};

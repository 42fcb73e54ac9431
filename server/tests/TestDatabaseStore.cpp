// The database files: the demo loads, saving writes back exactly what was loaded, and broken
// files are refused with a message that names the fault.

#include "server/UtilDatabaseStore.h"
#include "server/UtilServerFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace MorvexServer;

namespace {

// Checks the loading and saving of database folders against the demo database. One test loads the
// demo and compares selected contents, one saves the loaded database to a temporary folder and
// compares the files, and one damages copies of the demo and expects the load to fail. Each test
// fills its own TDbDatabase, and writes go to temporary folders, so the demo folder stays as it is
// for the other tests. The figures expected here are tied to the demo's contents and must change
// with them.
const QString DemoFolder = QStringLiteral(MORVEX_DEMO_DIR);

// A file that cannot be opened gives an empty array, just like an empty file, so a caller that
// depends on the contents has to check them itself.
QByteArray ReadAll(const QString &iPath)
{
    QFile file(iPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from the function it stands in, which is why this helper returns nothing. A
// failed open is reported, but the calling test carries on.
void WriteAll(const QString &iPath, const QByteArray &iData)
{
    QFile file(iPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(iData);
}

} // namespace

TEST(DatabaseStore, LoadsTheDemo)
{
    TDbDatabase database;
    QString error;
    ASSERT_TRUE(LoadDatabase(DemoFolder, database, error)) << error.toStdString();
    EXPECT_EQ(database.Name, QStringLiteral("Demo"));
    ASSERT_EQ(database.Dimensions.size(), 7);
    const TDbDimension *day = database.FindDimension(QStringLiteral("day"));
    ASSERT_TRUE(day);
    // The days of 2023 and of the leap year 2024: 365 + 366 = 731.
    EXPECT_EQ(day->Items.size(), 731);
    EXPECT_EQ(day->Items.last().Name, QStringLiteral("2024-12-31"));
    EXPECT_EQ(day->Items.first().Captions.value(1), QStringLiteral("Sunday"));
    // FindItem gives a position, and 0 is a valid one, so found means not negative.
    EXPECT_GE(day->FindItem(QStringLiteral("2024-02-29")), 0);
    const TDbTable *sales = database.FindTable(QStringLiteral("Sales"));
    ASSERT_TRUE(sales);
    ASSERT_EQ(sales->RecordCount, 12);
    // Column 3 is Amount, after Region, Product and Day. Doubles hold whole numbers of this size
    // exactly, so the sum can be compared without a tolerance.
    double amount = 0;
    for (double value : sales->Columns.at(3).Numbers)
        amount += value;
    EXPECT_EQ(amount, 1870);
    // Dimension fields hold item numbers into their dimension.
    EXPECT_EQ(sales->Columns.at(0).Items.first(), 0); // DE
    // Field 2 is Day and 10 is the record, counted from 0. The database is passed along because
    // the column holds an item number, which has to be turned into the item's name.
    EXPECT_EQ(sales->Value(database, 2, 10).toString(), QStringLiteral("2023-12-31"));
    EXPECT_EQ(database.Users.size(), 3);
    for (const TDbUser &user : database.Users)
        EXPECT_TRUE(user.PasswordHash.startsWith(QLatin1String("$argon2id$")))
            << user.Name.toStdString();
}

// The demo files are written in the saver's own layout, so a save of an unchanged database
// reproduces them byte for byte: nothing is lost or reordered on the way.
TEST(DatabaseStore, SavingTheDemoReproducesItsFiles)
{
    TDbDatabase database;
    QString error;
    ASSERT_TRUE(LoadDatabase(DemoFolder, database, error)) << error.toStdString();
    QTemporaryDir folder;
    ASSERT_TRUE(SaveDatabase(folder.path(), database, error)) << error.toStdString();
    // Only the files in this list are compared; an additional file in either folder would go
    // unnoticed.
    for (const char *name : DatabaseFileNames) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAll(QDir(folder.path()).filePath(QLatin1String(name))),
                  ReadAll(QDir(DemoFolder).filePath(QLatin1String(name))));
    }
}

// Each case starts from a new copy of the demo with a single replacement, so the expected message
// can come from that one change and not from an earlier case.
TEST(DatabaseStore, RefusesBrokenFilesWithTheirFault)
{
    struct TCase
    {
        const char *Name;
        const char *File;
        // Must occur in the demo file byte for byte, blanks included.
        QByteArray From;
        QByteArray To;
        const char *Message; // part of the error text
    };
    // The short record, for example, loses "2024" and so has three values for the four fields of
    // "Plan". The level jump turns the 3 of "FR" into 5 right after a node of level 3.
    const TCase cases[] = {
        { "invalid JSON",
          "tables.json",
          "\"Tables\": [",
          "\"Tables\": [[",
          "tables.json: invalid JSON" },
        { "short record",
          "tables.json",
          "[\"DE\", \"A\", \"2024\", 500]",
          "[\"DE\", \"A\", 500]",
          "record 1 of table \"Plan\" does not hold one value per field" },
        { "text for a number",
          "tables.json",
          "[\"DE\", \"A\", \"2024\", 500]",
          "[\"DE\", \"A\", \"2024\", \"500\"]",
          "is not a number" },
        { "record with an unknown item",
          "tables.json",
          "[\"DE\", \"A\", \"2024\", 500]",
          "[\"DE\", \"A\", \"1999\", 500]",
          "\"1999\", which is not an item of \"Year\"" },
        { "tree node that is no item",
          "dimensions.json",
          "{\"Level\": 3, \"Type\": \"Item\", \"Name\": \"FR\"}",
          "{\"Level\": 3, \"Type\": \"Item\", \"Name\": \"ZZ\"}",
          "\"ZZ\" is not an item" },
        { "tree level jump",
          "dimensions.json",
          "{\"Level\": 3, \"Type\": \"Item\", \"Name\": \"FR\"}",
          "{\"Level\": 5, \"Type\": \"Item\", \"Name\": \"FR\"}",
          "has level 5 after 3" },
        { "user without hash",
          "users.json",
          "\"PasswordHash\": \"$argon2id",
          "\"PasswordHash\": \"plain",
          "user \"Sys\" has no password hash" },
        { "field of an unknown dimension",
          "tables.json",
          "{\"Name\": \"Hour\", \"Kind\": \"Dimension\"}",
          "{\"Name\": \"Hour\", \"Kind\": \"Dimension\", \"Dimension\": \"Minute\"}",
          "unknown dimension \"Minute\"" },
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Name);
        QTemporaryDir folder;
        QString error;
        ASSERT_TRUE(CopyFolder(DemoFolder, folder.path(), error)) << error.toStdString();
        const QString path = QDir(folder.path()).filePath(QLatin1String(row.File));
        QByteArray text = ReadAll(path);
        // Stops the test when the demo no longer holds the text; indexOf would then give -1 and
        // the replacement below would have no valid place.
        ASSERT_TRUE(text.contains(row.From));
        // Replaces by position, so only the first occurrence changes.
        WriteAll(path, text.replace(text.indexOf(row.From), row.From.size(), row.To));
        TDbDatabase database;
        EXPECT_FALSE(LoadDatabase(folder.path(), database, error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.Message))) << error.toStdString();
    }
}

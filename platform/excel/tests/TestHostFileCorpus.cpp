// The workbook fuzz target's seeds: each opened through Workbooks.Open ("valid-..." must open,
// "malformed-..." must throw with a message and leave the workbooks as they were) and fed
// through the fuzz target's own checks, which abort on a fault.

#include "HostFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

// Opens workbook files through the application and compares either the opened content or the text
// of the refusal, then hands the seeds' raw bytes to this entry point. OpenCopy is the way in for
// every test: it copies the file to a temporary folder, opens the copy and returns an empty
// message on success. The start of a seed's file name decides which outcome is expected. C linkage
// is needed so that the declaration matches the name the fuzzer's entry point has.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *iData, size_t iSize);

namespace {

class TFileCorpus : public THostFixture
{
protected:
    QTemporaryDir Folder;

    // Opens a copy of iSource: the workbook, or the message it was refused with.
    QString OpenCopy(const QString &iSource, TComPtr<IWorkbook> &oWorkbook)
    {
        // The copy keeps its file name, because the refusals are expected to mention it.
        const QString copy = Folder.filePath(QFileInfo(iSource).fileName());
        // QFile::copy does not overwrite, so a copy left by an earlier call has to go first.
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(iSource, copy));
        try {
            oWorkbook = App->Workbooks()->Open(copy);
            return QString();
        } catch (const TExcelError &iError) {
            // Only TExcelError counts as a refusal; another exception type fails the test. The
            // workbook pointer stays as the caller passed it.
            return iError.Message();
        }
    }
};

TEST_F(TFileCorpus, SeedsOpenAsNamedAndPassTheFuzzChecks)
{
    const QDir corpus(QStringLiteral(MORVEX_SOURCE_DIR "/fuzz/workbook-corpus"));
    const QStringList files
        = corpus.entryList({ QStringLiteral("*.xlsx") }, QDir::Files, QDir::Name);
    // A wrong path or an empty folder would leave the loop without a round and the test green.
    ASSERT_GE(files.size(), 10) << corpus.path().toStdString();
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        TComPtr<IWorkbook> workbook;
        const int before = App->Workbooks()->Count();
        const QString message = OpenCopy(corpus.filePath(name), workbook);
        if (name.startsWith(u"valid-")) {
            EXPECT_EQ(message, QString());
            ASSERT_TRUE(workbook);
            EXPECT_EQ(App->Workbooks()->Count(), before + 1);
            // Closed again, so that every seed starts from the same number of workbooks.
            workbook->Close();
        } else {
            EXPECT_TRUE(message.contains(name)) << message.toStdString();
            // The file name alone must not pass as a reason. For malformed-empty.xlsx, with 20
            // characters, the message needs at least 51.
            EXPECT_GT(message.size(), name.size() + 30) << "says why: " << message.toStdString();
            EXPECT_EQ(App->Workbooks()->Count(), before);
        }
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()),
                                         size_t(data.size())),
                  0);
    }
}

// Another writer's shared formulas, a formula that does not parse and an inline text.
TEST_F(TFileCorpus, SharedFormulasSpreadAndAFormulaThatDoesNotParseKeepsItsResult)
{
    TComPtr<IWorkbook> workbook;
    ASSERT_EQ(OpenCopy(QStringLiteral(MORVEX_SOURCE_DIR
                                      "/fuzz/workbook-corpus/valid-shared-formula.xlsx"),
                       workbook),
              QString());
    const TComPtr<IWorksheet> sheet = workbook->ActiveSheet();
    EXPECT_EQ(sheet->Range(QStringLiteral("B2"))->Formula(), "=A2*2");
    EXPECT_EQ(sheet->Range(QStringLiteral("B2"))->Value(), QVariant(4.0)) << "its stored result";
    EXPECT_EQ(sheet->Range(QStringLiteral("B3"))->Formula(), "7") << "no formula, the result";
    EXPECT_EQ(sheet->Range(QStringLiteral("C3"))->Value(), QVariant(QStringLiteral("in\r\nline")));
    sheet->Range(QStringLiteral("A2"))->SetValue(5.0);
    // The file's stored result for B2 was 4. With A2 set to 5, =A2*2 gives 10, so the formula is
    // calculated again and the stored result no longer stands.
    EXPECT_EQ(sheet->Range(QStringLiteral("B2"))->Value(), QVariant(10.0)) << "live again";
}

// A file of opaque bytes under a workbook's name is no zip at all.
TEST_F(TFileCorpus, AnOpaqueFileIsRefused)
{
    QByteArray bytes;
    for (int i = 0; i < 2500; ++i)
        bytes.append(char(i % 251));
    // Beside the folder OpenCopy copies into.
    ASSERT_TRUE(QDir(Folder.path()).mkpath(QStringLiteral("source")));
    // In Folder itself the source would have the same path as its copy, and OpenCopy would delete
    // it before copying.
    const QString opaque = Folder.filePath(QStringLiteral("source/Plan.xlsx"));
    QFile file(opaque);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    // Closed before the copy is made, so that all 2500 bytes have reached the disk.
    file.close();
    TComPtr<IWorkbook> workbook;
    const QString message = OpenCopy(opaque, workbook);
    EXPECT_TRUE(message.startsWith(u"The file \"")) << message.toStdString();
    EXPECT_TRUE(message.contains(u"no workbook file")) << message.toStdString();
    EXPECT_EQ(App->Workbooks()->Count(), 1);
}

TEST_F(TFileCorpus, RefusalsNameTheirCause)
{
    const QDir corpus(QStringLiteral(MORVEX_SOURCE_DIR "/fuzz/workbook-corpus"));
    // Each cause is only a piece of the message, so the wording around it may change. XFE is one
    // column past XFD, and 1048577 one row past the last. The claimed 4026531840 bytes are 3.75
    // GiB.
    const QList<QPair<const char *, const char *>> cases {
        { "malformed-empty.xlsx", "it is empty" },
        { "malformed-external-entity.xlsx", "document type declaration" },
        { "malformed-deep-nesting.xlsx", "nest deeper than" },
        { "malformed-style-past-table.xlsx", "names the cell format 99 past the table" },
        { "malformed-cell-beyond-xfd.xlsx", "\"XFE1\" is no cell within A1:XFD1048576" },
        { "malformed-row-beyond-sheet.xlsx", "1048577" },
        { "malformed-string-past-table.xlsx", "names the string 5 past the table" },
        { "malformed-claims-4gb.xlsx", "claims 4026531840 bytes" },
        { "malformed-no-workbook.xlsx", "names no workbook part" },
    };
    for (const auto &[name, cause] : cases) {
        SCOPED_TRACE(name);
        TComPtr<IWorkbook> workbook;
        const QString message = OpenCopy(corpus.filePath(QString::fromLatin1(name)), workbook);
        // A file that opened after all returns an empty message, which contains no cause and fails
        // here.
        EXPECT_TRUE(message.contains(QString::fromLatin1(cause))) << message.toStdString();
    }
}

} // namespace

// The formula fuzz target's seeds: each goes through the fuzz target's own checks (which abort
// on a fault); files named "valid-..." must parse, "malformed-..." must not.

#include "platform/excel/formula/FormulaEngine.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *iData, size_t iSize);

namespace {

TEST(FormulaCorpus, SeedsParseAsNamedAndPassTheFuzzChecks)
{
    const QDir corpus(QStringLiteral(MORVEX_SOURCE_DIR "/fuzz/formula-corpus"));
    const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << corpus.path().toStdString();
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        const QString text = QString::fromUtf8(data);
        if (name.startsWith("valid-"))
            EXPECT_NO_THROW(TFormulaEngine::CheckSyntax(text));
        else if (name.startsWith("malformed-"))
            EXPECT_THROW(TFormulaEngine::CheckSyntax(text), TFormulaSyntaxError);
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()),
                                         size_t(data.size())),
                  0);
    }
}

} // namespace

// The reply reader against a bare decode of the same bytes.
//
// Reply: "Output", "Statistic", "Fields" (Int64, Double, String, String, Boolean) and 1,000,000
// records. Baseline: a bounds-checked decode of those bytes into a vector of plain structs
// (std::string texts), written for this one layout. Reader: TConnectionStream::Load into a
// TCommandTable of QVariant values. Both include freeing the previous result. The reader's
// "x_baseline" counter is its time per reply divided by the baseline's.

#include "core/logic/UtilCommandTable.h"
#include "core/logic/UtilConnectionStream.h"
#include "core/logic/UtilReplyWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr qint32 RecordTotal = 1000000;

// Built once, on the first call, and shared by both benchmarks, so they decode identical bytes.
// Each asks for it before its loop, which keeps the building out of the measured time.
const QByteArray &Reply()
{
    static const QByteArray reply = [] {
        TReplyWriter writer;
        writer.WriteOutput({ QStringLiteral("OK") });
        writer.WriteStatistic({ QStringLiteral("Server Milliseconds=12") });
        writer.WriteFields({ { QStringLiteral("Id"), QStringLiteral("Int64") },
                             { QStringLiteral("Amount"), QStringLiteral("Double") },
                             { QStringLiteral("Item"), QStringLiteral("String") },
                             { QStringLiteral("Caption"), QStringLiteral("String") },
                             { QStringLiteral("Active"), QStringLiteral("Boolean") } });
        // The count goes out ahead of the data, so the loop has to write exactly RecordTotal
        // records, each with its values in the order of WriteFields. TPlainDecoder::Decode has
        // that order built in and must change with it.
        writer.BeginRecords(RecordTotal);
        for (qint32 i = 0; i < RecordTotal; ++i) {
            // Seven digits make the texts of a field equally long, so the records have one size: 8
            // + 8 bytes of numbers, 4 + 12 for the item, 4 + 27 for the caption and 1 for the
            // flag, 64 in total as the decoder reads them.
            const QString number = QString::number(i).rightJustified(7, u'0');
            writer.WriteInt64(1000000000LL + i);
            writer.WriteDouble(i * 0.25);
            writer.WriteString(QStringLiteral("Item ") + number);
            writer.WriteString(QStringLiteral("Caption of the item ") + number);
            writer.WriteByte(i % 3 == 0 ? 1 : 0);
        }
        writer.WriteEnd();
        return writer.Take();
    }();
    return reply;
}

struct TPlainRecord
{
    int64_t Id;
    double Amount;
    std::string Item;
    std::string Caption;
    bool Active;
};

struct TPlainReply
{
    std::vector<std::string> Output;
    std::vector<std::string> Statistic;
    std::vector<std::pair<std::string, std::string>> Fields;
    std::vector<TPlainRecord> Records;
};

// Bounds-checked little-endian reads; false at the end of the data.
class TPlainDecoder
{
public:
    // Keeps only pointers into the caller's bytes, which have to outlive the decoder.
    TPlainDecoder(const char *iData, size_t iSize)
        : FPos(iData)
        , FEnd(iData + iSize)
    {
    }

    // Reads a section name, then the contents that belong to it, until "End" turns up; data that
    // stops without it gives false. Results are appended to iReply, so it should come in empty,
    // and after false it may hold part of a reply.
    bool Decode(TPlainReply &iReply)
    {
        std::string name;
        while (ReadString(name)) {
            if (name == "End")
                return true;
            if (name == "Output" || name == "Statistic") {
                std::vector<std::string> &lines
                    = name == "Output" ? iReply.Output : iReply.Statistic;
                int32_t count;
                if (!Read(count))
                    return false;
                // Nothing is reserved for this count, so it needs no check up front: one that is
                // too large fails at the first text that does not fit.
                for (int32_t i = 0; i < count; ++i)
                    if (!ReadString(lines.emplace_back()))
                        return false;
            } else if (name == "Fields") {
                int32_t count;
                if (!Read(count))
                    return false;
                for (int32_t i = 0; i < count; ++i) {
                    auto &field = iReply.Fields.emplace_back();
                    if (!ReadString(field.first) || !ReadString(field.second))
                        return false;
                }
            } else if (name == "Records") {
                int32_t count;
                // A record takes at least 25 bytes: 8 + 8 for the numbers, 4 + 4 for the lengths
                // of two empty texts, 1 for the flag. With 49 bytes left a count of 2 is refused,
                // since 49 / 25 is 1, so a damaged count cannot drive the reserve below far beyond
                // the data.
                if (!Read(count) || count < 0 || size_t(count) > size_t(FEnd - FPos) / 25)
                    return false;
                iReply.Records.reserve(size_t(count));
                for (int32_t i = 0; i < count; ++i) {
                    TPlainRecord &record = iReply.Records.emplace_back();
                    uint8_t active;
                    if (!Read(record.Id) || !Read(record.Amount) || !ReadString(record.Item)
                        || !ReadString(record.Caption) || !Read(active))
                        return false;
                    record.Active = active != 0;
                }
            }
        }
        return false;
    }

private:
    template<typename T> bool Read(T &iValue)
    {
        if (size_t(FEnd - FPos) < sizeof(T))
            return false;
        // Values follow texts of varying length, so FPos may be unaligned for T; memcpy copes with
        // that.
        std::memcpy(&iValue, FPos, sizeof(T)); // little-endian host
        FPos += sizeof(T);
        return true;
    }

    bool ReadString(std::string &iText)
    {
        int32_t count;
        // A length of 0 is valid and gives an empty text. On failure the length itself may already
        // be consumed, so decoding cannot be resumed.
        if (!Read(count) || count < 0 || size_t(count) > size_t(FEnd - FPos))
            return false;
        iText.assign(FPos, size_t(count));
        FPos += count;
        return true;
    }

    const char *FPos;
    const char *FEnd;
};

double BaselineSeconds = 0;

void BM_BareDecode(benchmark::State &iState)
{
    const QByteArray &reply = Reply();
    double seconds = 0;
    for (auto _ : iState) {
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner block ends before the clock is read again, so destroying the million
            // records is part of the time.
            TPlainReply plain;
            TPlainDecoder decoder(reply.constData(), size_t(reply.size()));
            if (!decoder.Decode(plain) || plain.Records.size() != size_t(RecordTotal))
                iState.SkipWithError("baseline decode failed");
            benchmark::DoNotOptimize(plain.Records.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    BaselineSeconds = seconds / double(iState.iterations());
    iState.SetItemsProcessed(iState.iterations() * RecordTotal);
    iState.SetBytesProcessed(iState.iterations() * reply.size());
}

void BM_ReplyReader(benchmark::State &iState)
{
    const QByteArray &reply = Reply();
    TConnectionStream stream;
    double seconds = 0;
    for (auto _ : iState) {
        // Refilling the stream is not part of reading it: the pause keeps it out of the library's
        // own time, and the clock for "x_baseline" starts only afterwards.
        iState.PauseTiming();
        stream.Write(reply.constData(), reply.size());
        iState.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        {
            QStringList output;
            QStringList statistic;
            TCommandTable table;
            QString error;
            if (!stream.Load(output, statistic, table, error) || table.RecordCount() != RecordTotal)
                iState.SkipWithError("reader failed");
            benchmark::DoNotOptimize(table.RecordCount());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perReply = seconds / double(iState.iterations());
    // BaselineSeconds is still 0 when a filter selects only this benchmark; the counter is then
    // left out.
    if (BaselineSeconds > 0)
        iState.counters["x_baseline"] = perReply / BaselineSeconds;
    iState.SetItemsProcessed(iState.iterations() * RecordTotal);
    iState.SetBytesProcessed(iState.iterations() * reply.size());
}

} // namespace

// The baseline first: the reader's ratio needs it.
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReplyReader)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();

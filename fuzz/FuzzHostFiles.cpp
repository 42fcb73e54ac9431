// Feeds arbitrary bytes to the host's workbook file reader. Beyond the sanitizers it checks
// that a refused file says why, and that a workbook that was read holds only cells within the
// sheet and calculates without a fault.

#include "platform/excel/HostCharts.h"
#include "platform/excel/HostFiles.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *iData, size_t iSize)
{
    // Smaller than a real open's limits, so that one input stays quick.
    TWorkbookFileLimits limits;
    limits.EntryBytes = 16 << 20;
    limits.TotalBytes = 32 << 20;
    limits.Cells = 1 << 20;
    const auto application = TComPtr<THostApplication>::Adopt(new THostApplication);
    const auto workbook = TComPtr<THostWorkbook>::Adopt(
        new THostWorkbook(application.Get(), QStringLiteral("Fuzz.xlsx"), QString()));
    const QByteArray data
        = QByteArray::fromRawData(reinterpret_cast<const char *>(iData), qsizetype(iSize));
    try {
        ReadWorkbookData(*workbook.Get(), data, limits);
        for (const TComPtr<THostWorksheet> &sheet : workbook->Sheets()) {
            const std::optional<TXlArea> bounds = sheet->Store().Bounds();
            if (bounds
                && (bounds->Top < 1 || bounds->Bottom > XlMaxRows || bounds->Left < 1
                    || bounds->Right > XlMaxColumns))
                std::abort();
            for (const TComPtr<THostChartObject> &chart : sheet->Charts())
                for (size_t i = 0; i < chart->Series().size(); ++i)
                    if (!chart->SeriesFormula(i).startsWith(QLatin1String("=SERIES(")))
                        std::abort();
        }
        application->CalculateFull();
    } catch (const TExcelError &iError) {
        if (iError.Message().isEmpty())
            std::abort();
    }
    workbook->Detach();
    return 0;
}

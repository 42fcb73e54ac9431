#pragma once

// The command-bar sink: makes the add-in's ribbon and panes follow the enabled state of the
// host's own "FileNewDefault" command (greyed while a cell is edited), through the module's
// Enabled.

#include "platform/excel/ExcelObjects.h"

class TAddinModule;

// The host's command-bars event interface; no methods of its own.
constexpr TGuid IID_ICommandBarEvents = CommandBarsEventsIid;

class TCommandBarEvent final : public TComObject, public IDispatch
{
public:
    // A new sink advised on iCommandBars' connection point, which then holds its only counted
    // reference; the pointer given back is not counted. Throws std::runtime_error, freeing
    // the sink, when the command bars offer no connection point or refuse the advise.
    static TCommandBarEvent *Connect(TAddinModule *iAddinModule, ICommandBars *iCommandBars);

    // Unadvises; every failure is swallowed. The connection point's release then frees the
    // sink, which releases the command bars: the pointer is dead afterwards.
    void Disconnect();

    std::uint32_t Cookie() const { return FCookie; }

    HRESULT QueryInterface(const TGuid &iIid, void **oObject) override;
    std::uint32_t AddRef() override { return DoAddRef(); }
    std::uint32_t Release() override { return DoRelease(); }

    HRESULT GetTypeInfoCount(std::uint32_t *oCount) override;
    HRESULT GetTypeInfo(std::uint32_t iIndex, std::uint32_t iLcid, ITypeInfo **oInfo) override;
    HRESULT GetIDsOfNames(const TGuid &iIid,
                          const QString *iNames,
                          std::uint32_t iCount,
                          std::uint32_t iLcid,
                          TDispId *oDispIds) override;
    // Id 1 (OnUpdate): the module's Enabled becomes the state of "FileNewDefault"; when the
    // command bars cannot tell it, Enabled stays and the result is still S_OK.
    HRESULT Invoke(TDispId iDispId,
                   const TGuid &iIid,
                   std::uint32_t iLcid,
                   std::uint16_t iFlags,
                   TDispParams *iParams,
                   QVariant *oResult,
                   TExcepInfo *oExcepInfo,
                   std::uint32_t *oArgError) override;

private:
    TCommandBarEvent(TAddinModule *iAddinModule, ICommandBars *iCommandBars);
    ~TCommandBarEvent() override;

    TAddinModule *FAddinModule; // Not owned.
    TComPtr<ICommandBars> FCommandBars;
    std::uint32_t FCookie = 0;
};

#pragma once

#include "platform/com/ComTypes.h"

// Connection points: how an object hands its events to sinks that its callers advise.

constexpr TGuid IID_IConnectionPointContainer = ComGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
constexpr TGuid IID_IConnectionPoint = ComGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");

constexpr HRESULT CONNECT_E_NOCONNECTION = ComCode(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = ComCode(0x80040202);

class IConnectionPoint : public IUnknown
{
public:
    static constexpr TGuid Iid = IID_IConnectionPoint;
    // Holds a counted reference to the sink until Unadvise with the cookie.
    virtual HRESULT Advise(IUnknown *iSink, std::uint32_t *oCookie) = 0;
    virtual HRESULT Unadvise(std::uint32_t iCookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown
{
public:
    static constexpr TGuid Iid = IID_IConnectionPointContainer;
    virtual HRESULT FindConnectionPoint(const TGuid &iIid, IConnectionPoint **oPoint) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

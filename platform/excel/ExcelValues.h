#pragma once

// The host's values-only write beside the object model's ranges: what a range answers to
// QueryInterface for IRangeConstants::Iid.

#include "platform/com/ComTypes.h"

#include <QVariant>

class IRangeConstants : public IUnknown
{
public:
    static constexpr TGuid Iid = ComGuid("{6F0D3C2A-9B41-4E57-8A1D-2C7E5B9F0A34}");
    // As IRange::SetValue2, but a text is stored as a constant (a number by the rule of Value2,
    // else the text), never as a formula, whatever it begins with.
    virtual void SetValue2Constants(const QVariant &iValue) = 0;

protected:
    ~IRangeConstants() = default;
};

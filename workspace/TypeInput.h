/*
 * Defines the input kinds and parts as one-byte enumerations, each with an array that turns a
 * value into its identifier by index, so InputKindNames[ikFactor] is "ikFactor".
 */
#pragma once

#include <QtGlobal>

#include <iterator>

// The input kinds and parts of write-back. Workspace files store their identifiers, so
// identifiers and order are fixed.

enum TInputKind : quint8 {
    ikNone,
    ikRecord,
    ikDistribution,
    ikDistributionCreateItems,
    ikEqualValue,
    ikEqualValueCreateItems,
    ikFactor,
    ikPercent,
    ikTargetValue
};
inline constexpr const char *InputKindNames[] = { "ikNone",         "ikRecord",
                                                  "ikDistribution", "ikDistributionCreateItems",
                                                  "ikEqualValue",   "ikEqualValueCreateItems",
                                                  "ikFactor",       "ikPercent",
                                                  "ikTargetValue" };
// Checks the number of names, not their order; a new kind needs its name at the same position in
// the array.
static_assert(std::size(InputKindNames) == size_t(ikTargetValue) + 1);

enum TInputPart : quint8 { ipNone, ipRecord, ipSum, ipRecordSum };
inline constexpr const char *InputPartNames[] = { "ipNone", "ipRecord", "ipSum", "ipRecordSum" };
static_assert(std::size(InputPartNames) == size_t(ipRecordSum) + 1);

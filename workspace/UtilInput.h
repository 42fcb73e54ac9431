#pragma once

#include "workspace/TypeInput.h"

#include <QString>

// Texts and command words of the input kinds and parts.

// "None", "Record", "Distribution", ... "TargetValue"; any other value "None".
QString InputKindToText(TInputKind iKind);
// "Record", "Sum", "RecordSum"; any other value "None".
QString InputPartToText(TInputPart iPart);
// The kind whose text equals iText, both trimmed and upper-cased. No match: false, the
// translated "Invalid input kind." in oError, and oKind left as it was.
bool TextToInputKind(const QString &iText, TInputKind &oKind, QString &oError);
// The key word of the value line ("VALUE", "DISTRIBUTION", "FACTOR", "PERCENT", "TARGET") and
// whether items are created; false, with an empty word and no creation, for ikNone.
bool InputKindToCommand(TInputKind iKind, QString &oWord, bool &oCreate);

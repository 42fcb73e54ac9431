#include "excel/UtilSpreadSheetDatabase.h"

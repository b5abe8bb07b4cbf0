// The document model's values and objects; filled in as the product needs them.
#include "VaroModelExport.h"

// Compiles the common header on its own, so that it stays self-contained.
#include "radeze/bsecommon.h"

// Exported functions of the C interface. Every function defined here is listed
// in ../exports.txt; everything else in the library stays hidden.
#include "calvorin_gantrel_c.h"

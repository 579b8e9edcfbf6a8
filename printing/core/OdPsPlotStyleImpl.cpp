#include "OdPsPlotStyleImpl.h"
// Everything is inline; this unit keeps the class's vtable in the library.

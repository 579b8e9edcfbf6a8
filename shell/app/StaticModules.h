#pragma once
// The kit modules linked into the program, in the order the kit is given them.
#include <vector>

#include "OdModules.h"

std::vector<OdStaticModuleEntry> ZarvikStaticModules();

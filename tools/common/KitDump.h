#pragma once
// What a database holds, as text or JSON (the test instrument's output; also used by tests).
#include <string>

#include "OdDbDatabase.h"

// With dictionaries: also every dictionary's entries ("dictionaries") and the root's handle
// ("namedObjects").
std::string kitDumpJson(OdDbDatabase& db, bool dictionaries = false);
std::string kitDumpText(OdDbDatabase& db);

#pragma once
// What a database holds, as text or JSON (the test instrument's output; also used by tests).
#include <string>

#include "OdDbDatabase.h"

std::string kitDumpJson(OdDbDatabase& db);
std::string kitDumpText(OdDbDatabase& db);

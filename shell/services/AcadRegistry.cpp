/*
 * Keeps the one registry reader in use, the finding-nothing one unless SetAcadRegistry installed
 * another.
 */
#include "AcadRegistry.h"

namespace {
CNoRegistry g_none;
CRegistryReader* g_reader = &g_none;
}  // namespace

CRegistryReader& AcadRegistry() { return *g_reader; }

CRegistryReader* SetAcadRegistry(CRegistryReader* reader) {
  CRegistryReader* old = g_reader == &g_none ? nullptr : g_reader;
  g_reader = reader ? reader : &g_none;
  return old;
}

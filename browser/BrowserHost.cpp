/*
 * Keeps the one registered host in a file-level pointer, null until SetBrowserHost is called.
 */
#include "BrowserHost.h"

namespace {
CBrowserHost* g_host = nullptr;
}

void SetBrowserHost(CBrowserHost* host) { g_host = host; }
CBrowserHost* BrowserHost() { return g_host; }

/*
 * Returns the running application as CAppSettings, or null if it is not one.
 */
#include "AppSettings.h"

CAppSettings* AppSettings() { return dynamic_cast<CAppSettings*>(ZkGetApp()); }

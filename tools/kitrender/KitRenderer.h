#pragma once
// The tools' name for the offscreen renderer of the kit.
#include "OdGsOffscreenRenderer.h"

using KitRenderOptions = OdGsOffscreenOptions;
using KitRenderer = OdGsOffscreenRenderer;

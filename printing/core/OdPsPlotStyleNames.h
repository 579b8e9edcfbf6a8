#pragma once
// Names of the numbered plot-style values, as the editor lists them.
#include <array>

// Linetype 0..31 (31: the object's own).
extern const std::array<const char*, 32> kLinetypeNames;
// Fill style 64..73 (73: the object's own).
extern const std::array<const char*, 10> kFillStyleNames;
// End style 0..4 (4: the object's own).
extern const std::array<const char*, 5> kEndStyleNames;
// Join style 0..3, then the entry that stands for join style 5 (the object's own).
extern const std::array<const char*, 5> kJoinStyleNames;

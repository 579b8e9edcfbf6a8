/*
 * Fixed English display names for the numbered plot-style values, one array for each kind, each in
 * value order with its last entry standing for the object's own setting.
 */
#include "OdPsPlotStyleNames.h"

const std::array<const char*, 32> kLinetypeNames = {
    "Solid", "Dashed", "Dotted", "Dash Dot", "Short Dash", "Medium Dash", "Long Dash", "Short Dash X2",
    "Medium Dash X2", "Long Dash X2", "Medium Long Dash", "Medium Dash Short Dash Short Dash",
    "Long Dash Short Dash", "Long Dash Dot Dot", "Long Dash Dot", "Medium Dash Dot Short Dash Dot",
    "Sparse Dot", "ISO Dash", "ISO Dash Space", "ISO Long Dash Dot", "ISO Long Dash Double Dot",
    "ISO Long Dash Triple Dot", "ISO Dot", "ISO Long Dash Short Dash", "ISO Long Dash Double Short Dash",
    "ISO Dash Dot", "ISO Double Dash Dot", "ISO Dash Double Dot", "ISO Double Dash Double Dot",
    "ISO Dash Triple Dot", "ISO Double Dash Triple Dot", "Use object linetype"};

// Entries start at fill style 64, so a value of 66 reads index 2, "Crosshatch".
const std::array<const char*, 10> kFillStyleNames = {
    "Solid", "Checkerboard", "Crosshatch", "Diamonds", "HorizontalBars",
    "SlantLeft", "SlantRight", "SquareDots", "VerticalBars", "Use object fill style"};

const std::array<const char*, 5> kEndStyleNames = {"Butt", "Square", "Round", "Diamond", "Use object end style"};

// Index 4 is reached from join style 5, not from 4.
const std::array<const char*, 5> kJoinStyleNames = {"Miter", "Bevel", "Round", "Diamond", "Use object join style"};

#pragma once
// Where plot-style tables live on this machine: the folders named by "DDPLOTSTYLEPATHS"
// (a user's own, or set at start-up), and the program's own folder under the user's data
// folder, which is made the first time something needs it.
#include <vector>

#include "OdString.h"

// The folders of "DDPLOTSTYLEPATHS", separated by ";" or ":"; none when it is not set.
std::vector<OdString> odPlotStyleFolders();
// The program's own folder: $XDG_DATA_HOME (else ~/.local/share) + "/Quorlan/Zarvik Plus/PlotStyles".
OdString odOwnPlotStyleFolder();
// Makes the program's own folder when it is missing; false when it cannot be made.
bool odMakeOwnPlotStyleFolder();
// Every folder a table is looked for in, in order and each once: those of
// "DDPLOTSTYLEPATHS", then the program's own (when it exists).
std::vector<OdString> odPlotStyleSearchFolders();

#pragma once
// Reading and writing a plot-style table file from the editor, through the module
// "PlotStyleServices".
#include <QString>

#include "OdPsPlotStyles.h"

// The table a file holds, or null with *why saying what went wrong.
OdPsPlotStyleTablePtr PsReadTableFile(const QString& path, QString* why = nullptr);
// Writes through a temporary file renamed over the target, so a failure leaves the old
// file; a failure shows a message naming the file and the reason, and answers false.
bool PsWriteTableFile(const OdPsPlotStyleTable& table, const QString& path);

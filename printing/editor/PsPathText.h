#pragma once
// How the plot-style editor shows a table's path. "/" and "\" both separate the parts.
#include <QString>

// Every folder part longer than 8 characters is cut to its first 6 and "~1"; the file
// name stays whole; the separators stay as they were.
QString PsShortenPath(const QString& path);

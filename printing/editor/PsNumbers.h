#pragma once
// Numbers typed into the editor, read as the C conversions read them: leading blanks
// skipped, the number at the start taken, anything after it ignored; no locale.
#include <QString>

// A floating-point number; false when the text does not start with one.
bool PsReadDouble(const QString& text, double& value);
// A decimal integer; false when the text does not start with one (or it does not fit).
bool PsReadInt(const QString& text, int& value);
// "%.4f"
QString PsFormat4(double value);

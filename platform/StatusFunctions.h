#pragma once
// How documents, views and the kit's progress reach the main frame's status, coordinate
// and command-window services. Without a main window they do nothing.
#include <QString>

#include "OdString.h"

// Shows a status text; returns the service's answer: 0 when the user quit meanwhile (long
// work should stop), 1 otherwise and when there is no main window.
int ShowStatusText(const QString& text);
int ShowStatusText(const OdString& text);
int ShowStatusTextId(unsigned stringId);
// Shows the cursor coordinates; returns 1.
int ShowCoordinateText(const QString& text);
int ShowCoordinateText(const OdString& text);
// Appends one line to the command window.
void WriteCommandHistory(const QString& text);
void WriteCommandHistory(const OdString& text);

#pragma once
// File lists on the clipboard in the forms other Linux programs read and write: a URI list,
// the GNOME file managers' "copy"/"cut" list, the KDE cut mark, and the drop effect value
// (1 copy, 2 move) under "Preferred DropEffect".
#include <QStringList>

class QMimeData;

constexpr unsigned kDropEffectCopy = 1;
constexpr unsigned kDropEffectMove = 2;

// The data cut or copy put on the clipboard.
QMimeData* MakeClipboardFiles(bool copy, const QStringList& paths);
// Replaces the clipboard's content; false when there is no clipboard.
bool SetClipboardFiles(bool copy, const QStringList& paths);

struct ClipboardFileList {
  QStringList paths;        // local files, in order, at full length
  unsigned dropEffect = kDropEffectCopy;
};
// Reads a file list placed by this or another program; empty paths when there is none.
ClipboardFileList ReadClipboardFiles(const QMimeData* data);
ClipboardFileList ReadClipboardFiles();

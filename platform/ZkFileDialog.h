#pragma once
// Save dialogs that see the final name: the default suffix is added before the check for
// an existing file, so "site" is checked as "site.dwg". Tests (and headless runs) answer
// through a hook that plays the user typing a name.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

struct ZkSaveDialogCall {
  QString title;
  QString proposedPath;  // the folder and name the dialog starts with
  QStringList filters;   // "Text (*.ext)" entries
  int filterIndex = 0;   // the filter selected at start, and on return the one chosen
  QString defaultSuffix; // without the dot; "" for none
  // One suffix per filter: when given, the default suffix follows the filter chosen.
  QStringList filterSuffixes;
};
// The hook answers the path as typed (the suffix rule and the overwrite question follow),
// or nothing for Cancel. It may change call.filterIndex.
using ZkSaveDialogHook = std::function<std::optional<QString>(ZkSaveDialogCall& call)>;

// Installs a hook (an empty one removes it); returns the previous hook.
ZkSaveDialogHook ZkSetSaveDialogHook(ZkSaveDialogHook hook);

// The name part of a path: after the last "/" or "\".
QString ZkFileNamePart(const QString& path);
// The path with the suffix added when its name part has no extension (a "." in a folder
// name does not count; nor does a leading "." of a hidden file's name).
QString ZkWithDefaultSuffix(const QString& path, const QString& suffix);
// The path without the extension of its name part.
QString ZkWithoutExtension(const QString& path);

// Qt's own file dialog, the same on every desktop and in the interface's language (its dates
// included), with the list's columns shown whole.
void ZkPrepareFileDialog(QFileDialog& dlg);

// Runs the save dialog; the chosen path with the suffix rule applied, or nothing when the
// user cancels or declines to replace an existing file.
std::optional<QString> ZkGetSaveFileName(QWidget* parent, ZkSaveDialogCall& call);

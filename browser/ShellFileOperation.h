#pragma once
// Moving, copying and deleting files for the folder list, as one checked operation: the
// sources and destinations are collected, checked, then carried out. Copies are written
// beside their target and renamed into place; a file is never copied or moved onto itself;
// deletion moves files to the desktop's trash and never deletes them outright.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

class CShellFileOperation {
 public:
  enum Function { None = 0, Move = 1, Copy = 2, Delete = 3, Rename = 4 };
  enum Flags : unsigned { AllowUndo = 0x40, FilesOnly = 0x80, NoConfirmMkdir = 0x200 };
  // What to do when a target exists.
  enum class Conflict { Replace, Skip, KeepBoth, Cancel };

  // Sets up a paste of files from the clipboard into one folder: moved when they were cut,
  // copied otherwise; files only, undoable, folders made without asking.
  void SetUpPaste(QWidget* owner, bool move);
  bool AddSourceFile(const QString& path);
  bool AddDestFile(const QString& path);
  // Runs the operation. False without doing anything when it is not ready, the function is
  // unknown, there is no source, or the destinations do not match the sources; false also
  // when a file could not be handled or the user cancelled. started tells whether any work
  // began; aborted whether the user cancelled.
  bool Execute(bool* started = nullptr, int* result = nullptr, bool* aborted = nullptr);

  bool m_bReady = false;
  bool m_bStarted = false;
  QStringList m_lstSource;
  QStringList m_lstDest;
  Function m_function = None;
  unsigned m_flags = 0;
  QWidget* m_pOwner = nullptr;
  QString m_strProgressTitle;
  bool m_bMultiDest = false;  // each source goes to the destination of the same position

  // Asked when a target exists (default: a message box with replace, skip, keep both, cancel).
  std::function<Conflict(const QString& source, const QString& target)> m_askConflict;
  // Asked once before a delete (default: a yes/no message box).
  std::function<bool(const QStringList& files)> m_confirmDelete;
  // Moves one file to the trash (default: the desktop's trash); false when there is none.
  std::function<bool(const QString& file)> m_moveToTrash;
  // Told of a file that could not be moved to the trash (default: a message box).
  std::function<void(const QString& file)> m_noTrash;

  // "name (2).dwg", "name (3).dwg", ... beside target: the first that does not exist.
  static QString KeepBothName(const QString& target);

 private:
  bool TransferOne(const QString& source, QString target, bool* cancelled);
  bool DeleteAll(bool* cancelled);
};

#include "ShellFileOperation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

#include "ResStrings.h"
#include "ZkFileName.h"
#include "ZkMessageBox.h"
#include <QGuiApplication>

namespace {

// Copies source to a temporary file beside target, then renames it over target.
bool copyInto(const QByteArray& source, const QByteArray& target) {
  const qsizetype slash = target.lastIndexOf('/');
  QByteArray temp;
  for (int i = 0; i < 1000; ++i) {
    temp = target.left(slash + 1) + '.' + target.mid(slash + 1) + ".part" + QByteArray::number(i);
    if (!ZkExists(temp)) break;
  }
  if (!ZkCopyFile(source, temp)) {
    ZkRemove(temp);
    return false;
  }
  if (!ZkRename(temp, target)) {
    ZkRemove(temp);
    return false;
  }
  return true;
}

// Moves a file to the trash. The trash's record of where the file came from ("Path=" in
// its .trashinfo) must be percent-encoded; Qt writes the bytes of the path as they are,
// which desktop file managers misread (or cannot restore) for names with spaces, "%" or
// characters outside ASCII, so the record is rewritten encoded.
bool moveToTrash(const QString& file) {
  const QByteArray raw = QFile::encodeName(QFileInfo(file).absoluteFilePath());
  QString inTrash;
  if (!QFile::moveToTrash(file, &inTrash)) return false;
  const QFileInfo trashed(inTrash);
  const QString infoPath = trashed.dir().absoluteFilePath(QStringLiteral("../info/%1.trashinfo").arg(trashed.fileName()));
  QFile info(infoPath);
  if (!info.open(QIODevice::ReadOnly)) return true;
  QList<QByteArray> lines = info.readAll().split('\n');
  info.close();
  bool changed = false;
  for (QByteArray& line : lines) {
    if (!line.startsWith("Path=")) continue;
    const QByteArray value = line.mid(5);
    // Written as the raw path, or its tail below a top folder's trash: encode it.
    if (value == raw || (raw.endsWith("/" + value) && !value.startsWith('/'))) {
      line = "Path=" + value.toPercentEncoding("/");
      changed = line.mid(5) != value;
    }
    break;
  }
  if (changed) {
    QSaveFile out(infoPath);
    if (out.open(QIODevice::WriteOnly)) {
      out.write(lines.join('\n'));
      out.commit();
    }
  }
  return true;
}

bool moveInto(const QByteArray& source, const QByteArray& target) {
  // a rename replaces the target in one step when both are on one file system
  if (ZkRename(source, target)) return true;
  if (!copyInto(source, target)) return false;
  return ZkRemove(source);
}

}  // namespace

bool CShellFileOperation::AddSourceFile(const QString& path) {
  m_lstSource << path;
  return true;
}

bool CShellFileOperation::AddDestFile(const QString& path) {
  m_lstDest << path;
  return true;
}

QString CShellFileOperation::KeepBothName(const QString& target) {
  const QFileInfo t(target);
  const QString base = t.completeBaseName(), suffix = t.suffix();
  for (int n = 2;; ++n) {
    QString name = suffix.isEmpty() ? QStringLiteral("%1 (%2)").arg(base).arg(n)
                                    : QStringLiteral("%1 (%2).%3").arg(base).arg(n).arg(suffix);
    QString candidate = t.absolutePath() + u'/' + name;
    if (!ZkExists(candidate)) return candidate;
  }
}

bool CShellFileOperation::Execute(bool* started, int* result, bool* aborted) {
  m_bStarted = false;
  if (started) *started = false;
  if (aborted) *aborted = false;
  if (result) *result = 0;
  if (!m_bReady) return false;
  if (m_function < Move || m_function > Rename) return false;
  if (m_lstSource.isEmpty()) return false;
  if (m_function != Delete) {
    if (m_lstDest.isEmpty()) return false;
    if (m_lstDest.size() > 1 && m_lstDest.size() != m_lstSource.size()) return false;
    for (const QString& d : m_lstDest)
      if (d.isEmpty()) return false;  // never a path made from a missing folder
  }
  for (const QString& s : m_lstSource)
    if (s.isEmpty()) return false;
  m_bMultiDest = m_lstDest.size() > 1;
  m_bStarted = true;
  if (started) *started = true;

  bool cancelled = false, ok = true;
  if (m_function == Delete) {
    ok = DeleteAll(&cancelled);
  } else {
    for (int i = 0; i < m_lstSource.size() && !cancelled; ++i) {
      const QString& src = m_lstSource[i];
      QString target;
      if (m_function == Rename) {
        target = m_lstDest[m_bMultiDest ? i : 0];
      } else {
        const QString dest = m_lstDest[m_bMultiDest ? i : 0];
        target = ZkIsDir(dest) ? QDir(dest).filePath(QFileInfo(src).fileName()) : dest;
      }
      ok = TransferOne(src, target, &cancelled) && ok;
    }
  }
  if (aborted) *aborted = cancelled;
  if (result) *result = ok && !cancelled ? 0 : 1;
  return ok && !cancelled;
}

bool CShellFileOperation::TransferOne(const QString& source, QString target, bool* cancelled) {
  if (!ZkExists(source)) return false;
  if ((m_flags & FilesOnly) && !ZkIsFile(source)) return true;  // folders are left out
  const bool same = ZkSameFile(source, target);
  if (ZkExists(target)) {
    Conflict c = Conflict::KeepBoth;
    if (m_askConflict) c = m_askConflict(source, target);
    else {
      const QString platform = QGuiApplication::platformName();
      if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        c = Conflict::KeepBoth;  // nobody to ask: keeping both loses nothing
      } else {
        QMessageBox box(QMessageBox::Question, LoadResString(57344), FormatResString(41701, QFileInfo(target).fileName()),
                        QMessageBox::NoButton, m_pOwner);
        QPushButton* replace = box.addButton(LoadResString(41702), QMessageBox::AcceptRole);
        QPushButton* skip = box.addButton(LoadResString(41703), QMessageBox::RejectRole);
        QPushButton* both = box.addButton(LoadResString(41704), QMessageBox::ActionRole);
        QPushButton* cancel = box.addButton(LoadResString(41705), QMessageBox::DestructiveRole);
        box.setDefaultButton(both);
        box.exec();
        c = box.clickedButton() == replace ? Conflict::Replace
          : box.clickedButton() == skip    ? Conflict::Skip
          : box.clickedButton() == cancel  ? Conflict::Cancel
                                           : Conflict::KeepBoth;
      }
    }
    switch (c) {
      case Conflict::Cancel: *cancelled = true; return true;
      case Conflict::Skip: return true;
      case Conflict::Replace:
        if (same) return true;  // replacing a file by itself would empty it
        break;
      case Conflict::KeepBoth: target = KeepBothName(target); break;
    }
  }
  const QByteArray from = ZkNativePath(source), to = ZkTargetBytes(target, source);
  return m_function == Copy ? copyInto(from, to) : moveInto(from, to);
}

bool CShellFileOperation::DeleteAll(bool* cancelled) {
  QStringList files;
  for (const QString& s : m_lstSource)
    if (!(m_flags & FilesOnly) || ZkIsFile(s)) files << s;
  if (files.isEmpty()) return false;
  const bool yes = m_confirmDelete ? m_confirmDelete(files)
                 : files.size() == 1
                     ? ZkMessageBox(FormatResString(41706, QFileInfo(files.front()).fileName()), MB_YESNO | MB_ICONQUESTION, 41706) == IDYES
                     : ZkMessageBox(FormatResString(41707, int(files.size())), MB_YESNO | MB_ICONQUESTION, 41707) == IDYES;
  if (!yes) {
    *cancelled = true;
    return true;
  }
  bool ok = true;
  for (const QString& f : files) {
    // names that are not UTF-8 go to the trash by their bytes
    const bool plain = ZkNativePath(f) == f.toUtf8();
    if (m_moveToTrash ? m_moveToTrash(f) : plain ? moveToTrash(f) : ZkMoveToTrash(f)) continue;
    ok = false;
    // no trash here: the file stays where it is rather than being deleted for good
    if (m_noTrash) m_noTrash(f);
    else ZkMessageBox(FormatResString(41708, QFileInfo(f).fileName()), MB_OK | MB_ICONWARNING, 41708);
  }
  return ok;
}

void CShellFileOperation::SetUpPaste(QWidget* owner, bool move) {
  m_pOwner = owner;
  m_function = move ? Move : Copy;
  m_flags = AllowUndo | FilesOnly | NoConfirmMkdir;
  m_bReady = true;
}

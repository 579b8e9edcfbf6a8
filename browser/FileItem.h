#pragma once
// One listed file of the folder list, the rule by which files are listed, and the texts and
// order of the list's columns.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct FileItem {
  QString strName;      // the name without folder
  QString strExt;       // the ending by which it was accepted, in the name's own case
  QDateTime modified;   // last write, in UTC: local clock times repeat when the clocks go back
  quint64 nSize = 0;
};
// Records are shared: the list, the current item and the thumbnail workers all hold them,
// so a new listing never frees one that is still in use.
using FileItemPtr = std::shared_ptr<const FileItem>;

// The ending a name is listed by ("dwg", "DWG", "tiff", ...), or empty when it is not listed.
// Taken from the end of the name without looking for a dot.
QString AcceptedEnding(const QString& name);

// The path of a file in a folder: one separator between them, none doubled. Empty when the
// folder is empty, so that no "/name" path is ever made from a missing folder.
QString JoinFolderPath(const QString& folder, const QString& name);

// Lists the regular, visible files of a folder whose names are accepted, in the order the
// folder gives them. progress(count) is called after each record; returning false stops the
// listing there. False when the folder can not be read or holds no accepted file.
bool ListFolderFiles(const QString& folder, std::vector<FileItemPtr>& out,
                     const std::function<bool(int count)>& progress = {});

// Column texts: 1 "MM/DD/YYYY  hh:mm" in local time, 3 the size in K or M.
QString FormatModified(const QDateTime& utc);
QString FormatSize(quint64 size);

// Order of two records by column 0 (name), 1 (date), 2 (type) or 3 (size); other columns
// compare equal. Negative, 0 or positive.
int CompareFileItems(const FileItem& a, const FileItem& b, int column);

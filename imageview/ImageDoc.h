#pragma once
// The document of a raster image file (BMP, DIB, JPEG, GIF, PNG, TIFF). It holds no
// picture, only its path and the format of its last Save As; its view loads and owns the
// decoded picture and writes the copies that Save As makes.
#include <QString>

#include "ZkDocument.h"

class CImageDoc : public ZkDocument {
  Q_OBJECT
 public:
  CImageDoc();

  // The file must open for reading; an unreadable one is reported and makes no document.
  bool OnOpenDocument(const QString& path) override;
  // Writes a copy through the first view; always false, so the document keeps its path.
  bool OnSaveDocument(const QString& path) override;
  // Not while the main frame fills the screen.
  bool CanCloseFrame(ZkChildFrame* frame) override;
  // Save As: asks for a name and format and writes a copy; false (nothing is renamed).
  bool DoSave(const QString& path, bool replace);
  // The Save As dialog: name is the proposal in and the final name out; sets the
  // document's MIME type. False when cancelled.
  static bool PromptSaveImageAs(unsigned titleId, CImageDoc* doc, QString& name);

  QString m_strMimeType;  // of the format chosen in the last Save As; empty before
};

#pragma once
// Save As of image and Photoshop documents: the five formats, the name proposed to the
// dialog (cut on the file name only, never on its folders), the dialog, and the write
// through a temporary file with a reason on failure.
#include <QImage>
#include <QString>

namespace imagesave {

struct Format {
  const char* filter;     // the dialog's filter text
  const char* mimeType;
  const char* extension;  // appended to a name without one
};
// Filter index 1 to 5: BMP, JPEG, GIF, PNG, TIFF.
constexpr int kFormatCount = 5;
const Format& FormatAt(int filterIndex);

// The name proposed for a document's path: the file name cut before its first '.'.
QString ProposedName(const QString& path);
// The Save As dialog (the platform's save dialog: the format's extension is added to a name
// without one before the overwrite question). On OK, name is the final name and mimeType
// the chosen format's.
bool PromptSaveImageAs(unsigned titleId, QString& name, QString& mimeType);

// Writes the picture through a temporary file beside path; on failure nothing at path
// changed and reason (from the string table) says why.
bool WriteImage(const QImage& picture, const QString& mimeType, const QString& path, QString* reason);
// Writes and, on failure, shows a message naming the file and the reason.
bool WriteImageOrReport(const QImage& picture, const QString& mimeType, const QString& path);

}  // namespace imagesave

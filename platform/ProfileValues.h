#pragma once
// Every value the application keeps in its settings profile, with its default and the
// range it must be in (a value out of range reads as its default).
#include <QString>
#include <QStringList>
#include <cstdint>

class ZkProfileStore;

namespace ZkProfileValues {
// "Options" / "options"
int ReadThumbnailType(const ZkProfileStore& p);                 // 0 to 4, default 3
void WriteThumbnailType(ZkProfileStore& p, int type);          // written under "options"
int ReadApplicationToolMode(const ZkProfileStore& p);           // text "1" by default; leading digits, else 0
QString ReadDisplayDevice(const ZkProfileStore& p);             // "WinGDI.gs" or "WinDirectX.gs", default "WinGDI.gs"
bool ReadPrintViaBitmapDevice(const ZkProfileStore& p);         // "Print/Preview via bitmap device", default 1
// "Format": colours 0x00BBGGRR
std::uint32_t ReadModelBackground(const ZkProfileStore& p);     // "Background colour", default 0
std::uint32_t ReadPaperBackground(const ZkProfileStore& p);     // "Background Paper Colour", default 0xFFFFFF
std::uint32_t ReadThumbnailBackground(const ZkProfileStore& p); // "Background Huma Colour", default 0xFFFFFF
void WriteThumbnailBackground(ZkProfileStore& p, std::uint32_t colour);
// "Folders"
QString ReadLastDir(const ZkProfileStore& p, const QString& programFolder);  // default: program folder + "/"
void WriteLastDir(ZkProfileStore& p, const QString& dir);
// "PathCount" and "RecentPath%d"; a count beyond kMaxRecentPaths is cut.
QStringList ReadRecentPaths(const ZkProfileStore& p);
void WriteRecentPaths(ZkProfileStore& p, const QStringList& paths);
constexpr int kMaxRecentPaths = 256;
// "Workspace"
int ReadApplicationLook(const ZkProfileStore& p);               // 210 to 218, default 215
void WriteApplicationLook(ZkProfileStore& p, int look);

// The leading decimal number of a text (spaces and a sign allowed), 0 when there is none.
int LeadingInt(const QString& text);
}  // namespace ZkProfileValues

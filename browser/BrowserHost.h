#pragma once
// What the folder list needs from the application above it: the thumbnail settings the
// application object keeps, opening a file by its ending, and the main frame's ribbon and
// notification chain. The application registers one host; without one the browser keeps
// its own defaults and opens nothing.
#include <QString>
#include <cstdint>

class CBrowserHost {
 public:
  virtual ~CBrowserHost() = default;
  // Thumbnail type 0 to 4 and the cell background (0x00BBGGRR), as the application holds them.
  virtual int ThumbnailType() const = 0;
  virtual void SetThumbnailType(int type) = 0;
  virtual std::uint32_t ThumbnailBackground() const = 0;
  virtual void SetThumbnailBackground(std::uint32_t colour) = 0;
  // Opens or activates a file in the viewer of its kind.
  virtual void OpenFile(const QString& path) = 0;
  // Brings a ribbon category forward (position as the main frame counts them).
  virtual void ActivateCategory(int index) = 0;
  // The folder tree picked a new folder: the main frame brings the folder list forward and
  // has it list the folder.
  virtual void AfterShellCommand() = 0;
  // The program's folder, the default of the last folder.
  virtual QString ProgramFolder() const = 0;
};

void SetBrowserHost(CBrowserHost* host);
CBrowserHost* BrowserHost();

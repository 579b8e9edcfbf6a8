#pragma once
// Byte streams over files and memory.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "OdRxObject.h"
#include "OdString.h"

namespace OdDb {
enum FilerSeekType { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };
}

// Access, share and creation codes of openFileStream (the values the host passes through).
namespace Oda {
enum FileAccessMode : unsigned { kFileRead = 0x80000000u, kFileWrite = 0x40000000u };
enum FileShareMode : unsigned { kShareDenyReadWrite = 0x10, kShareDenyWrite = 0x20, kShareDenyRead = 0x30, kShareDenyNo = 0x40 };
enum FileCreationDisposition : unsigned { kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4, kTruncateExisting = 5 };
}  // namespace Oda

class OdStreamBuf : public OdRxObject {
 public:
  virtual OdString fileName() const { return {}; }
  virtual std::uint64_t length() = 0;
  virtual std::uint64_t tell() = 0;
  // Moves to offset relative to whence; a position outside [0, length] raises OdError_InvalidIndex.
  virtual std::uint64_t seek(std::int64_t offset, OdDb::FilerSeekType whence) = 0;
  bool isEof() { return tell() >= length(); }
  void rewind() { seek(0, OdDb::kSeekFromStart); }

  // Reads exactly n bytes; a short read raises OdError(eEndOfFile) and leaves the position at the end.
  virtual void getBytes(void* buffer, std::uint64_t n) = 0;
  std::uint8_t getByte() { std::uint8_t b; getBytes(&b, 1); return b; }
  virtual void putBytes(const void* buffer, std::uint64_t n) = 0;
  void putByte(std::uint8_t b) { putBytes(&b, 1); }
  // The remaining bytes as a vector (reads everything; callers bound the size).
  std::vector<std::uint8_t> readAll();
};

using OdStreamBufPtr = OdSmartPtr<OdStreamBuf>;

// A stream over memory: either owns a growable buffer, or views bytes it does not own (read only).
class OdMemoryStream : public OdStreamBuf {
 public:
  static OdSmartPtr<OdMemoryStream> createNew(std::vector<std::uint8_t> data = {});
  // A read-only view; the bytes must outlive the stream.
  static OdSmartPtr<OdMemoryStream> createView(const void* data, std::size_t size);

  std::uint64_t length() override { return m_view ? m_viewSize : m_data.size(); }
  std::uint64_t tell() override { return m_pos; }
  std::uint64_t seek(std::int64_t offset, OdDb::FilerSeekType whence) override;
  void getBytes(void* buffer, std::uint64_t n) override;
  void putBytes(const void* buffer, std::uint64_t n) override;

  const std::uint8_t* data() const { return m_view ? m_view : m_data.data(); }
  const std::vector<std::uint8_t>& buffer() const { return m_data; }

 private:
  std::vector<std::uint8_t> m_data;
  const std::uint8_t* m_view = nullptr;
  std::size_t m_viewSize = 0;
  std::uint64_t m_pos = 0;
};

// A buffered stream over a file.
class OdFileStream : public OdStreamBuf {
 public:
  ~OdFileStream() override;
  // Opens a file; raises OdError_FileNotFound / OdError_CantOpenFile on failure.
  static OdSmartPtr<OdFileStream> open(const OdString& path, unsigned access = Oda::kFileRead,
                                       unsigned creation = Oda::kOpenExisting);

  OdString fileName() const override { return m_path; }
  std::uint64_t length() override;
  std::uint64_t tell() override;
  std::uint64_t seek(std::int64_t offset, OdDb::FilerSeekType whence) override;
  void getBytes(void* buffer, std::uint64_t n) override;
  void putBytes(const void* buffer, std::uint64_t n) override;
  // Flushes and closes; raises OdError(eFileWriteError) when written data could not be stored.
  void close();
  // A stream writing to a file already open (the stream closes it).
  static OdSmartPtr<OdFileStream> adopt(std::FILE* file, const OdString& path);
  // The system's error number of the last failed write or close, 0 when none failed.
  int errorNumber() const { return m_errno; }

 private:
  OdFileStream() = default;
  std::FILE* m_file = nullptr;
  OdString m_path;
  bool m_writable = false;
  int m_errno = 0;
};

// The whole file in memory, mapped read-only when possible (zero-copy readers use this).
class OdMappedFile {
 public:
  OdMappedFile() = default;
  OdMappedFile(const OdMappedFile&) = delete;
  OdMappedFile& operator=(const OdMappedFile&) = delete;
  ~OdMappedFile();
  // Raises OdError_FileNotFound / OdError_CantOpenFile.
  void open(const OdString& path);
  const std::uint8_t* data() const { return m_data; }
  std::size_t size() const { return m_size; }
  // Whether the bytes are a read-only mapping of the file (not a copy in memory):
  // parts already read may then be given back to the system and read again on access.
  bool isMapped() const { return m_mapped; }

 private:
  const std::uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  bool m_mapped = false;
  std::vector<std::uint8_t> m_copy;
};

// Opens a file for reading and gives its descriptor (close-on-exec, blocking reads).
// Anything but a regular file is refused before it can block the caller: a FIFO or a
// device would hang the open or the reads, a folder has no bytes. Raises
// OdError_FileNotFound, or OdError_CantOpenFile naming the path and the reason.
int odOpenRegularFileForRead(const OdString& path);

#include <functional>
// Writes a file through a temporary file beside it (unnamed where the file system allows),
// put in place only when writer returns normally and the data is on disk; on any
// exception the target is untouched and the exception goes on to the caller. No
// temporary stays behind, also when the process is killed (a named one is removed on
// SIGTERM, SIGINT, SIGHUP and SIGQUIT). A symbolic link is followed: the file it points to
// is replaced, the link stays. A replaced file keeps its permissions, and its owner
// where the process may set it. When the file cannot be written, OdError(eFileWriteError)
// names the path and the reason ("folder missing", "permission denied", "disk full",
// "read-only file system"), with the system's error number (OdError::systemError).
void odWriteFileAtomically(const OdString& path, const std::function<void(OdStreamBuf&)>& writer);
// For tests: write through named temporaries only, as on file systems without unnamed files.
void odAtomicWriteNamedTemporariesOnly(bool on);

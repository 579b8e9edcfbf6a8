#pragma once
// Group code / value pairs of a text or binary DXF file, read in place from
// memory (no copies): string values are views into the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct DxfToken {
  enum Kind : std::uint8_t { kText, kDouble, kInt, kBinary };
  int code = 0;
  Kind kind = kText;
  std::string_view text;  // kText: the value line (binary files: the string), kBinary: the raw bytes
  double d = 0;
  std::int64_t i = 0;
  std::size_t where = 0;  // text files: line number of the group code; binary files: byte offset
};

class DxfTokenizer {
 public:
  DxfTokenizer(const std::uint8_t* data, std::size_t size);
  // The next pair; false at the end of the data. Raises OdError(eDxfSyntaxError) on a
  // malformed pair, naming the line (or byte offset) and what was expected.
  bool next(DxfToken& tok);
  // "line N" or "offset N" for messages.
  std::string where(std::size_t w) const;

 private:
  bool nextText(DxfToken& tok);
  bool nextBinary(DxfToken& tok);
  const char* m_p;
  const char* m_end;
  std::size_t m_line = 1;
  const char* m_begin;
  bool m_binary = false;
  bool m_shortCodes = false;  // binary files before R14: 1-byte group codes
};

// Value type of a group code in binary files.
enum class DxfBinType { kString, kDouble, kInt16, kInt32, kInt64, kBool, kChunk };
DxfBinType dxfBinaryType(int code);

#pragma once
// The text inside a CTB/STB file, described once for reading and for writing: the keys of
// the table's head and of a style's record, how each value is read and written, and the
// code page the names are kept in. Also what a table was read from, so that a table
// written back keeps every byte that nobody changed.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OdPsPlotStyles.h"

class OdPsPlotStyleTableImpl;

// Texts come as UTF-8 or, from Windows programs, in the Chinese Windows code page; a table
// is written back in the one it was read in.
struct PsTextCodec {
  bool gbk = false;
  // Each text by itself: one that is not UTF-8 is taken as the Chinese code page.
  static OdString decode(std::string_view s);
  std::string encode(const OdString& text) const;
};
// Whether the bytes are UTF-8 throughout.
bool psIsUtf8(std::string_view s);

// "key=value" lines of the head, in the order they are written.
struct PsHeaderKey {
  const char* key;
  void (*read)(OdPsPlotStyleTableImpl& t, std::string_view value);
  std::string (*write)(const OdPsPlotStyleTable& t, const PsTextCodec& c);
};
extern const std::vector<PsHeaderKey> kPsHeaderKeys;

// "  key=value" lines of a style's record (two spaces belong to the key), in the order written.
struct PsRecordKey {
  const char* key;
  void (*read)(OdPsPlotStyle& s, OdPsPlotStyleValues& v, std::string_view value);
  std::string (*write)(const OdPsPlotStyle& s, const OdPsPlotStyleValues& v, const PsTextCodec& c);
};
extern const std::vector<PsRecordKey> kPsRecordKeys;

// Index of a key in those lists, or -1.
int psHeaderKeyIndex(std::string_view key);
int psRecordKeyIndex(std::string_view key);

// Numbers as the C conversions "%d" and "%lf" read them (leading blanks skipped, what
// follows the number ignored), without locale. An integer keeps its low 32 bits.
bool psParseInt(std::string_view s, std::int32_t& out, std::string_view* rest = nullptr);
bool psParseDouble(std::string_view s, double& out);
// "%.1f" and "%g" where they lose nothing, else the shortest text that reads back exactly.
std::string psFormatOneDecimal(double v);
std::string psFormatG(double v);
// A lineweight of the table's list, as its line shows it.
std::string psFormatLineweight(double mm);

// Every line of a file's text, each with what it holds, and the file's bytes around it.
struct PsTextSource {
  enum class Kind {
    kAsIs,           // a line no value stands behind: kept as it is
    kHeader,         // arg: index into kPsHeaderKeys
    kAciOpen,        // the line opening the colour block
    kAciEntry,       // arg: the colour index
    kAciEnd,         // the line closing the colour block
    kRecordOpen,     // arg: the record's number in the file
    kRecordKey,      // arg: index into kPsRecordKeys
    kRecordClose,
    kStylesEnd,      // the line closing the style block
    kLineweight,     // arg: the lineweight's index
    kLineweightsEnd  // the line closing the lineweight block
  };
  struct Line {
    std::string bytes;  // as read, with its LF when it had one
    Kind kind = Kind::kAsIs;
    int arg = 0;
    const OdPsPlotStyle* style = nullptr;  // for record lines
    OdString name;                         // of a record's style, as read
    std::optional<std::string> asRead;     // the line written from the values just read
  };
  std::vector<Line> lines;
  std::string tail;        // what follows the last line read (after a NUL, say)
  std::string head;        // the 60 bytes before the zlib stream, its lengths included
  std::string packed;      // the zlib stream as read
  std::string trailer;     // bytes after it
  std::string text;        // the text as read
  bool aciTable = false;   // the table was colour-dependent when read
  unsigned styleCount = 0, lineweightCount = 0;  // the table's counts when read
  PsTextCodec codec;
};

// The line a slot of the source holds for the table as it is now; nullopt when the table
// no longer has what the line was about (a style removed, a lineweight gone).
std::optional<std::string> psLineFor(const PsTextSource::Line& line, const OdPsPlotStyleTable& table,
                                     const PsTextCodec& codec);
// A whole style record, numbered `number`.
std::string psRecordText(const OdPsPlotStyle& style, int number, const PsTextCodec& codec);
// The styles the table holds, each once: in index order (a colour block may name one style
// for many colours), then those no index names.
std::vector<OdPsPlotStylePtr> psDistinctStyles(const OdPsPlotStyleTable& table);
// The text of the table: written anew, or, when it was read from a file, the file's text
// with only the lines that changed written anew.
std::string psTableText(const OdPsPlotStyleTable& table, const PsTextSource* source);

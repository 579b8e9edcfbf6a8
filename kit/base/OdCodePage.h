#pragma once
// Drawing code pages ($DWGCODEPAGE) and conversion between them and UTF-16.
#include <string>
#include <string_view>

#include "OdString.h"

// Numbering as stored in DWG files (header byte pair at 0x13).
enum OdCodePageId : int {
  CP_UNDEFINED = 0, CP_ASCII = 1, CP_8859_1 = 2, CP_8859_2 = 3, CP_8859_3 = 4, CP_8859_4 = 5,
  CP_8859_5 = 6, CP_8859_6 = 7, CP_8859_7 = 8, CP_8859_8 = 9, CP_8859_9 = 10, CP_DOS437 = 11,
  CP_DOS850 = 12, CP_DOS852 = 13, CP_DOS855 = 14, CP_DOS857 = 15, CP_DOS860 = 16, CP_DOS861 = 17,
  CP_DOS863 = 18, CP_DOS864 = 19, CP_DOS865 = 20, CP_DOS869 = 21, CP_DOS932 = 22, CP_MACINTOSH = 23,
  CP_BIG5 = 24, CP_KSC5601 = 25, CP_JOHAB = 26, CP_DOS866 = 27, CP_ANSI_1250 = 28, CP_ANSI_1251 = 29,
  CP_ANSI_1252 = 30, CP_GB2312 = 31, CP_ANSI_1253 = 32, CP_ANSI_1254 = 33, CP_ANSI_1255 = 34,
  CP_ANSI_1256 = 35, CP_ANSI_1257 = 36, CP_ANSI_874 = 37, CP_ANSI_932 = 38, CP_ANSI_936 = 39,
  CP_ANSI_949 = 40, CP_ANSI_950 = 41, CP_ANSI_1361 = 42, CP_ANSI_1200 = 43, CP_ANSI_1258 = 44,
  CP_CNT
};

// "ANSI_936" and the like; an unknown id gives "".
const char* odCodePageName(OdCodePageId id);
// Case-insensitive; also takes "CP936"/"936"-style Windows numbers; unknown names give CP_UNDEFINED.
OdCodePageId odCodePageFromName(std::string_view name);
// From a Windows code page number (936, 1252...); unknown numbers give CP_UNDEFINED.
OdCodePageId odCodePageFromWindows(int number);
// Whether characters of this code page may take two bytes.
bool odIsMultiByteCodePage(OdCodePageId id);

// Decodes bytes of a code page. Undefined, ASCII and unknown code pages decode as Windows-1252;
// invalid sequences become U+FFFD. Never throws.
OdString odDecodeCodePage(std::string_view bytes, OdCodePageId id);
// Encodes text into a code page; characters it cannot hold become '?'. Never throws.
std::string odEncodeCodePage(const OdString& text, OdCodePageId id);
// Decodes the drawing-text escapes \U+XXXX and \M+nXXXX (n = 1..5: 932, 950, 949, 1361, 936).
OdString odDecodeUnicodeEscapes(const OdString& text);

#pragma once
// File names are bytes. Names that are not UTF-8 (GBK, as archives made on Chinese Windows
// unpack) are shown decoded, and a path of shown names finds the file by its real bytes.
#include <string>
#include <string_view>

bool odIsUtf8(std::string_view bytes);

// The text (UTF-8) that a name's bytes show as: the bytes themselves when they are UTF-8,
// else the GBK reading when it decodes cleanly, else UTF-8 with U+FFFD for each bad byte.
std::string odFileNameText(std::string_view bytes);

// The bytes of the file that a path of shown names (UTF-8) means: the path itself when it
// names an entry or holds only UTF-8 names on disk; else each component that does not exist
// as written is looked up among its folder's entries by the text their bytes show as.
// Components found nowhere stay as written, so a new name can follow a resolved folder.
std::string odNativePath(const std::string& shownPath);

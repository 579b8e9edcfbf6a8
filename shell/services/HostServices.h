#pragma once
#include <optional>
#include <string>
// Hosting services around the kit: the program folder, an installed AutoCAD's folders and
// search paths, the font-file test and the plot-style folder variable.
#include "AcadRegistry.h"
#include "OdString.h"

// The install folder of an installed AutoCAD (empty when none), and the program's own
// font folder (program folder + "/Fonts/"); both set at start-up. A non-empty fonts
// folder tells shut-down that start-up reached the kit's initialisation.
extern OdString g_strAcadInstallFolder;
extern OdString g_strProgramFontsFolder;

// The folder of the program's executable, without a trailing separator.
OdString GetProgramFolder();

// Reads a registry text into value, cut to bufferLength - 1 characters. When the key
// cannot be opened, value is untouched and the result false. When the value cannot be
// read, value becomes empty, unless subkeyFallback is set and the key has a subkey: then
// value is the first subkey's name (the release and profile keys name their current
// entry that way).
bool ReadRegistryString(RegistryRoot root, const OdString& key, const OdString& name, OdString& value, int bufferLength,
                        bool subkeyFallback = false);

OdString GetAcadInstallFolder();
OdString GetAcadProfileKey();
OdString GetAcadProfileGeneralValue(const OdString& name);
OdString GetAcadSupportPath();
OdString GetAcadTextureMapPath();
// A profile folder (the value named) joined with fileName when that file can be read.
OdString FindPlotterFile(const OdString& valueName, const OdString& fileName);
// Whether a font file of that name exists in the program's or AutoCAD's font folders.
// The name is taken literally (no patterns).
bool FontFileExists(const OdString& name);
// Sets "DDPLOTSTYLEPATHS": a value the user exported stays; otherwise AutoCAD's plot-style
// folder, or else the program's own plot-style folder (made when missing). The first form
// takes the user's value from the environment as the program found it.
void SetPlotStylePathEnv();
void SetPlotStylePathEnv(const std::optional<std::string>& userValue);

// Joins a folder and a name with one separator.
OdString JoinPath(const OdString& folder, const OdString& name);
// The file a path names on this system: "\" taken as a separator, and each part matched
// without regard to case when the exact name is not there. Empty when nothing matches.
OdString ResolveFilePath(const OdString& path);
// Resolves path and tests that the file can be read; the resolved path, or empty.
OdString FindReadableFile(const OdString& path);

// psdump FILE [--json] [--write OUT]: prints the plot-style table read from a
// CTB/STB file, or why it does not read; --write writes it back.
#include <cstdio>
#include <cstring>
#include <string>

#include "OdPsPlotStyleServicesImpl.h"

namespace {

std::string jsonString(const OdString& s) {
  std::string out = "\"";
  for (unsigned char c : s.toUtf8()) {
    if (c == '"' || c == '\\') out += '\\', out += char(c);
    else if (c < 0x20) { char b[8]; std::snprintf(b, sizeof b, "\\u%04x", c); out += b; }
    else out += char(c);
  }
  return out + "\"";
}

// JSON has no NaN or infinity, so those print as null. Finite values use 17 significant digits,
// enough for a double to read back to the same value, e.g. 0.1 prints as 0.10000000000000001.
std::string num(double v) {
  if (!std::isfinite(v)) return "null";
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  return b;
}

// Prints the table's flags and lineweights on header lines, then two lines per style: its index
// and names, then every value filled in by getValues.
void printText(const OdPsPlotStyleTable& t) {
  std::printf("description: %s\n", t.getDescription().toUtf8().c_str());
  std::printf("colour-dependent: %s\napply factor: %s\nscale factor: %.17g\nlineweights in inches: %s\n",
              t.isAciTableAvailable() ? "yes" : "no", t.isApplyFactor() ? "yes" : "no", t.getScaleFactor(),
              t.isCustomLineweightDisplayUnits() ? "yes" : "no");
  std::printf("lineweights (%u):", t.lineweightCount());
  for (unsigned i = 0; i < t.lineweightCount(); ++i) std::printf(" %g", t.getLineweightAt(i));
  std::printf("\nstyles (%u):\n", t.plotStyleCount());
  for (unsigned i = 0; i < t.plotStyleCount(); ++i) {
    auto s = t.plotStyleByIndex(i);
    OdPsPlotStyleValues v;
    s->getValues(v);
    std::printf("  %u \"%s\" localized \"%s\" description \"%s\"\n", i, s->getName().toUtf8().c_str(),
                s->getLocalizedName().toUtf8().c_str(), s->getDescription().toUtf8().c_str());
    // The colour prints as three two-digit hex components, e.g. red 255, green 128, blue 0 gives
    // FF8000.
    std::printf("     colour %02X%02X%02X (method %u) policy %u screen %d pens %d/%d linetype %d pattern %g "
                "adaptive %d lineweight %g fill %d end %d join %d\n",
                v.m_color.red(), v.m_color.green(), v.m_color.blue(), v.m_color.method(), v.m_colorPolicy,
                v.m_nScreening, v.m_nPhysicalPenNumber, v.m_nVirtualPenNumber, v.m_nLinetype, v.m_dLinePatternSize,
                v.m_bAdaptiveLinetype, v.m_dLineweight, v.m_nFillStyle, v.m_nEndStyle, v.m_nJoinStyle);
  }
}

// Prints the same fields as printText as one JSON object. Each separator goes before an item other
// than the first (the i ? test), so no trailing comma appears.
void printJson(const OdPsPlotStyleTable& t) {
  std::printf("{\"description\": %s, \"aciTableAvailable\": %s, \"applyFactor\": %s, \"scaleFactor\": %s, "
              "\"customLineweightDisplayUnits\": %s,\n \"lineweights\": [",
              jsonString(t.getDescription()).c_str(), t.isAciTableAvailable() ? "true" : "false",
              t.isApplyFactor() ? "true" : "false", num(t.getScaleFactor()).c_str(),
              t.isCustomLineweightDisplayUnits() ? "true" : "false");
  for (unsigned i = 0; i < t.lineweightCount(); ++i)
    std::printf("%s%s", i ? ", " : "", num(t.getLineweightAt(i)).c_str());
  std::printf("],\n \"styles\": [");
  for (unsigned i = 0; i < t.plotStyleCount(); ++i) {
    auto s = t.plotStyleByIndex(i);
    OdPsPlotStyleValues v;
    s->getValues(v);
    std::printf("%s\n  {\"name\": %s, \"localizedName\": %s, \"description\": %s, \"color\": \"#%06X\", "
                "\"colorMethod\": %u, \"colorPolicy\": %u, \"screen\": %d, \"physicalPen\": %d, \"virtualPen\": %d, "
                "\"linetype\": %d, \"linePatternSize\": %s, \"adaptiveLinetype\": %s, \"lineweight\": %s, "
                "\"fillStyle\": %d, \"endStyle\": %d, \"joinStyle\": %d}",
                i ? "," : "", jsonString(s->getName()).c_str(), jsonString(s->getLocalizedName()).c_str(),
                jsonString(s->getDescription()).c_str(), v.m_color.rgb(), v.m_color.method(), v.m_colorPolicy,
                v.m_nScreening, v.m_nPhysicalPenNumber, v.m_nVirtualPenNumber, v.m_nLinetype,
                num(v.m_dLinePatternSize).c_str(), v.m_bAdaptiveLinetype ? "true" : "false",
                num(v.m_dLineweight).c_str(), v.m_nFillStyle, v.m_nEndStyle, v.m_nJoinStyle);
  }
  std::printf("]}\n");
}

}  // namespace

// Exit status is 2 for a usage error, 1 when the file gives no table or an error is thrown, and 0
// otherwise.
int main(int argc, char** argv) {
  const char* path = nullptr;
  const char* out = nullptr;
  bool json = false;
  // Options may come in any order. The first argument not starting with '-' is the path. A second
  // path, an unknown option, or --write with nothing after it ends in the usage message.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--json")) json = true;
    else if (!std::strcmp(argv[i], "--write") && i + 1 < argc) out = argv[++i];
    else if (!path && argv[i][0] != '-') path = argv[i];
    else {
      std::fprintf(stderr, "usage: psdump FILE [--json] [--write OUT]\n");
      return 2;
    }
  }
  if (!path) {
    std::fprintf(stderr, "usage: psdump FILE [--json] [--write OUT]\n");
    return 2;
  }
  try {
    auto services = odrxCreate<OdPsPlotStyleServicesImpl>();
    auto stream = OdFileStream::open(OdString::fromUtf8(path));
    std::string why;
    // When the text comes back empty, tableFromText is skipped. The null pointer then leads to the
    // error below, reporting whatever reason was stored in why.
    std::string text = OdPsPlotStyleServicesImpl::readPlotStyleText(*stream, &why);
    OdPsPlotStyleTablePtr table = text.empty() ? OdPsPlotStyleTablePtr() : services->tableFromText(text, &why);
    if (!table) {
      std::fprintf(stderr, "%s: no plot-style table: %s\n", path, why.c_str());
      return 1;
    }
    json ? printJson(*table) : printText(*table);
    // The dump is already printed when writing starts, so a failed write still leaves the dump on
    // stdout and returns 1.
    if (out) {
      try {
        odWriteFileAtomically(OdString::fromUtf8(out),
                              [&](OdStreamBuf& s) { services->writePlotStyleFile(&s, table.get()); });
      } catch (const OdError& e) {
        // The error names the output file and why it could not be written.
        std::fprintf(stderr, "psdump: %s\n", e.what());
        return 1;
      }
      std::fprintf(stderr, "written: %s\n", out);
    }
  } catch (const OdError& e) {
    // Errors thrown while creating the services or opening or reading the input land here,
    // prefixed with the input path.
    std::fprintf(stderr, "%s: %s\n", path, e.what());
    return 1;
  }
  return 0;
}

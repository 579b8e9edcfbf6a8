/*
 * Supplies the English text of each result code and builds OdError's message once, at
 * construction, as the code's text followed by ": " and the detail when one is given.
 */
#include "OdError.h"

#include "OdString.h"

// The switch lists every OdResult; eDummyLastResult and values outside the enum fall through to
// "Unknown error".
const char* odResultText(OdResult res) {
  switch (res) {
    case eOk: return "No error";
    case eNotImplemented: return "Not implemented";
    case eNotApplicable: return "Not applicable";
    case eInvalidInput: return "Invalid input";
    case eInvalidArgument: return "Invalid argument";
    case eOutOfMemory: return "Out of memory";
    case eFileNotFound: return "File not found";
    case eCantOpenFile: return "Can't open file";
    case eFileAccessErr: return "File access error";
    case eFileWriteError: return "File write error";
    case eEndOfFile: return "Unexpected end of file";
    case eInvalidIndex: return "Invalid index";
    case eNotThatKindOfClass: return "Object of class cannot be cast to required class";
    case eNullObjectId: return "Null object id";
    case eNullPtr: return "Null pointer";
    case eKeyNotFound: return "Key not found";
    case eDuplicateKey: return "Duplicate key";
    case eWasErased: return "Object was erased";
    case eWasOpenForRead: return "Object was open for read";
    case eNotOpenForWrite: return "Object is not open for write";
    case eUnsupportedFileFormat: return "Unsupported file format";
    case eNotSupportedDwgVersion: return "Not supported DWG version";
    case eDwgFileIsEncrypted: return "DWG file is encrypted";
    case eDecryptionError: return "Decryption error";
    case eBadDwgHeader: return "Bad DWG header";
    case eDwgCRCError: return "DWG CRC error";
    case eDwgObjectImproperlyRead: return "DWG object improperly read";
    case eInvalidDxfCode: return "Invalid DXF group code";
    case eDxfSyntaxError: return "DXF syntax error";
    case eFileCorrupted: return "File is corrupted";
    case eNoActiveTransactions: return "No active transactions";
    case eInvalidExtents: return "Invalid extents";
    case eInvalidView: return "Invalid view";
    case eNotInitializedYet: return "Not initialized yet";
    case eAlreadyInitialized: return "Already initialized";
    case eModuleNotFound: return "Module not found";
    case eInvalidDrawing: return "Invalid drawing";
    case eUserBreak: return "User break";
    case eExtendedError: return "Extended error";
    case eDummyLastResult: break;
  }
  return "Unknown error";
}

// Example: eFileNotFound with detail "a.dwg" gives "File not found: a.dwg"; an empty detail leaves
// the code's text alone.
static std::string composeWhat(OdResult code, const std::string& detail) {
  std::string s = odResultText(code);
  if (!detail.empty()) {
    s += ": ";
    s += detail;
  }
  return s;
}

// m_what is built in the constructor, so what() returns a pointer that stays valid for the
// exception's lifetime without building anything at catch time.
OdError::OdError(OdResult code) : m_code(code), m_what(composeWhat(code, {})) {}

OdError::OdError(OdResult code, const std::string& detailUtf8)
    : m_code(code), m_detail(detailUtf8), m_what(composeWhat(code, detailUtf8)) {}

OdError::OdError(OdResult code, const std::string& detailUtf8, int systemError)
    : m_code(code), m_systemError(systemError), m_detail(detailUtf8), m_what(composeWhat(code, detailUtf8)) {}

// The description itself becomes the message, without the eExtendedError text, and is also kept as
// the detail in UTF-8.
OdError::OdError(const OdString& description)
    : m_code(eExtendedError), m_detail(description.toUtf8()), m_what(m_detail) {}

OdError::~OdError() = default;

// Converts the stored UTF-8 message, so it carries the detail whenever what() does.
OdString OdError::description() const {
  return OdString::fromUtf8(m_what);
}

// A null class name shows as "?": from "A" with a null to gives the detail "A -> ?", appended
// after the eNotThatKindOfClass text.
OdError_NotThatKindOfClass::OdError_NotThatKindOfClass(const char* from, const char* to)
    : OdError(eNotThatKindOfClass, std::string(from ? from : "?") + " -> " + (to ? to : "?")) {}

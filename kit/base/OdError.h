#pragma once
// Result codes and the kit's exception.
#include <stdexcept>
#include <string>

#include "OdString.h"

enum OdResult : int {
  eOk = 0,
  eNotImplemented,
  eNotApplicable,
  eInvalidInput,
  eInvalidArgument,
  eOutOfMemory,
  eFileNotFound,
  eCantOpenFile,
  eFileAccessErr,
  eFileWriteError,
  eEndOfFile,
  eInvalidIndex,
  eNotThatKindOfClass,
  eNullObjectId,
  eNullPtr,
  eKeyNotFound,
  eDuplicateKey,
  eWasErased,
  eWasOpenForRead,
  eNotOpenForWrite,
  eUnsupportedFileFormat,
  eNotSupportedDwgVersion,
  eDwgFileIsEncrypted,
  eDecryptionError,
  eBadDwgHeader,
  eDwgCRCError,
  eDwgObjectImproperlyRead,
  eInvalidDxfCode,
  eDxfSyntaxError,
  eFileCorrupted,
  eNoActiveTransactions,
  eInvalidExtents,
  eInvalidView,
  eNotInitializedYet,
  eAlreadyInitialized,
  eModuleNotFound,
  eInvalidDrawing,
  eUserBreak,
  eExtendedError,
  eDummyLastResult
};

// Human-readable text for a result code (English, as the kit reports it).
const char* odResultText(OdResult res);

class OdError : public std::exception {
 public:
  explicit OdError(OdResult code);
  OdError(OdResult code, const std::string& detailUtf8);
  // With the system's error number of the call that failed (errno), for callers that
  // tell the user why in their own words.
  OdError(OdResult code, const std::string& detailUtf8, int systemError);
  OdError(const OdString& description);  // eExtendedError with a text of its own
  ~OdError() override;

  OdResult code() const noexcept { return m_code; }
  // The full description: the code's text, followed by the detail when there is one.
  OdString description() const;
  OdString descriptionText() const { return description(); }
  const std::string& detail() const noexcept { return m_detail; }
  // The system's error number behind the failure, 0 when none was given.
  int systemError() const noexcept { return m_systemError; }
  const char* what() const noexcept override { return m_what.c_str(); }

 private:
  OdResult m_code;
  int m_systemError = 0;
  std::string m_detail;
  std::string m_what;
};

class OdError_InvalidIndex : public OdError {
 public:
  OdError_InvalidIndex() : OdError(eInvalidIndex) {}
  explicit OdError_InvalidIndex(const std::string& detail) : OdError(eInvalidIndex, detail) {}
};

class OdError_NotThatKindOfClass : public OdError {
 public:
  OdError_NotThatKindOfClass() : OdError(eNotThatKindOfClass) {}
  OdError_NotThatKindOfClass(const char* from, const char* to);
};

class OdError_FileNotFound : public OdError {
 public:
  explicit OdError_FileNotFound(const std::string& pathUtf8) : OdError(eFileNotFound, pathUtf8) {}
};

class OdError_CantOpenFile : public OdError {
 public:
  explicit OdError_CantOpenFile(const std::string& pathUtf8) : OdError(eCantOpenFile, pathUtf8) {}
};

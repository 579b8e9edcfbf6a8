#pragma once
// Fonts for the vectorizer through Qt: TrueType faces by name, and stand-ins for
// shape fonts until a shape-font reader is present; missing characters fall back
// to a CJK face of the system and at last to a box.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OdGiFont.h"

class OdFontServices;

class OdGsQtFontResolver : public OdGiFontResolver {
 public:
  OdGsQtFontResolver();
  ~OdGsQtFontResolver() override;
  OdGiFontPtr resolve(const OdGiFontSpec& spec) override;
  // A face by family name (null when Qt cannot make one, e.g. without a GUI application).
  OdGiFontPtr trueTypeFace(const std::string& family, bool bold = false, bool italic = false);

 private:
  std::map<std::string, OdGiFontPtr> m_faces;
  std::map<std::u16string, OdGiFontPtr> m_resolved;
  OdFontServices* m_services = nullptr;  // the font services m_resolved was made with
};

// The resolver devices use when the drawing context names none.
OdGsQtFontResolver& odgsDefaultFontResolver();

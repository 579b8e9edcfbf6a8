#pragma once
// The document of a Photoshop file: behaves as the raster image document; its view is the
// Photoshop view, which writes the Save As copies.
#include "ImageDoc.h"

class CImagePSDDoc : public CImageDoc {
  Q_OBJECT
};

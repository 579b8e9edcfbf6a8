#pragma once
// Proxy graphics recorded from drawing an entity: what the vectorizer makes of it, in the
// entity's own coordinates, as the commands OdGiProxyGraphics reads back. Written for
// entities a file version cannot hold as themselves, so that their picture survives.
//
// Recorded: polylines, filled areas (each loop on its own), arcs (elliptic ones through a
// pushed transform), points, endless lines and text runs with their fonts, each with its
// colour (by layer where it is its layer's), layer and lineweight. Not recorded: images,
// background masks, the faces of surfaces (their edges are) and linetypes (the proxy
// draws with the entity's).
#include <cstdint>
#include <vector>

#include "OdDbEntity.h"
#include "OdGiFont.h"

// Empty when the entity draws nothing recordable. fonts: the fonts text is measured with
// (null: boxes); the text keeps the names of the fonts it asked for either way.
std::vector<std::uint8_t> odgiRecordProxyGraphics(OdDbDatabase* db, const OdDbEntity& entity,
                                                  OdGiFontResolver* fonts = nullptr);

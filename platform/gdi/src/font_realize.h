// From a LOGFONTA to a Pango font: the face-name mapping onto installed
// families, the GDI height rules and the rendering options.
#pragma once

#include <pango/pango.h>

#include <string>

#include "gdi_objects.h"

namespace gdi {

// The Pango family list for a description: Japanese Gothic names map to the
// IPA Gothic faces (fixed-pitch IPAGothic, proportional IPAPGothic), Mincho
// names to IPA Mincho, common Western names to fontconfig's generic families;
// an unknown face is tried first by its own name and then falls back by pitch,
// family and character set.
std::string FamilyList(const LOGFONTA& description);

// The context shared by every layout of the given quality (grey levels or
// none), at 96 pixels per inch with whole-pixel metrics. Caller holds Lock().
PangoContext* SharedContext(bool antialias);

// Realises font.pango and the fields beside it on first use. Caller holds Lock().
void Realize(Font& font);

}  // namespace gdi

/*
 * Gives five catalogue steps empty bodies, so calling them adds nothing.
 */
#include "tools/artwork/Catalogue.h"
namespace Artwork {
void addFooterArtwork(Catalogue&) {}
void addAmplifierPages(Catalogue&) {}
void addPages(Catalogue&) {}
void addCapturePictures(Catalogue&) {}
void addIcons(Catalogue&) {}
}

/*
 * Picks the decoder from the leading bytes: PNG and PAM signatures go to pngio's memory reader,
 * and a leading "BM" goes to the BMP decoder.
 */
#include "Picture.h"

#include "Bmp.h"
#include "Pam.h"

namespace pngbmp {

pngio::Image readPicture(const uint8_t *data, size_t size, const pngio::Limits &limits)
{
    if (pngio::hasPngSignature(data, size) || pngio::pam::hasSignature(data, size))
        return pngio::readMemory(data, size, limits);
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return decodeBmp(data, size, limits);
    throw pngio::Error("not a PNG, PAM or BMP picture");
}

}  // namespace pngbmp

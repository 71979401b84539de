#pragma once
#include "platform/graphics/AffineTransform.h"
#include "platform/graphics/Image.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::graphics {

// Maps a position in the stored pixels (y down, in pixels) to where it shows in the upright
// picture (y down, in pixels). The upright picture is pixelHeight wide and pixelWidth high for the
// orientations that swap the axes.
AffineTransform storedToUpright(Orientation orientation, int pixelWidth, int pixelHeight);

// The stored pixels rearranged so that they show upright: a lossless copy, no resampling.
Bitmap uprightBitmap(const Bitmap& stored, Orientation orientation);

// The image with its pixels turned upright (uprightBitmap) at the same scale; the image itself when
// it is already up or empty.
Image uprightImage(const Image& image);

// Copies stored rows firstRow .. firstRow + count - 1 of a picture of storedWidth x storedHeight pixels
// (the first `count` rows of `rows`, whose width is storedWidth) to where they show in `upright`,
// which is already sized for the whole upright picture. Lets a decoder turn a picture a few rows at
// a time.
void placeStoredRows(const Bitmap& rows, int count, int firstRow, int storedWidth, int storedHeight,
                     Orientation orientation, Bitmap& upright);

// EXIF orientation values 1..8; anything else counts as up, as viewers treat it.
Orientation orientationFromExif(int exifValue);

}  // namespace dobrelant::graphics

DOBRELANT_PUBLIC_END

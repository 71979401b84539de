#pragma once
/* The flat document-settings interface: plain C functions over an opaque handle, so that any host
 * can call it through a C interface. No exception leaves these functions: a value that the
 * settings reject leaves the setting as it was. A null handle is ignored (getters answer 0). */
#include <stdint.h>

#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ImageHelperObject* ImageHelperHandle;

/* A new settings object with image quality 1, page layout 4 (A4), resolution index 2 (200 dpi),
 * conversion type 0, custom size, maximum size and thumbnail size 0. End it with ImageHelper_UInit. */
ImageHelperHandle ImageHelper_Init(void);
/* Hooks for a host's load and unload events: they change nothing and answer 0. The library never
 * calls them; a host need not either. */
int32_t ImageHelper_OnLoad(ImageHelperHandle handle);
int32_t ImageHelper_OnUnload(ImageHelperHandle handle);
void ImageHelper_UInit(ImageHelperHandle handle);

/* Image quality, which selects the JPEG quality: 0 gives 70, 1 (the initial value) 40, 2 gives 20.
 * Other values are refused. */
void ImageHelper_SetImageQuality(ImageHelperHandle handle, int32_t quality);
int32_t ImageHelper_GetImageQuality(ImageHelperHandle handle);
/* Page layout, the page size in inches (width x height) that the required size is worked out from:
 *   0 A0 33.1102 x 46.811      4 A4 8.2677 x 11.6929 (the initial value)
 *   1 A1 23.3858 x 33.1102     5 A5 5.8268 x 8.2677
 *   2 A2 16.5354 x 23.3858     6 A6 4.1339 x 5.8268
 *   3 A3 11.6929 x 16.5354     7 A7 2.9134 x 4.1339
 *   8 no size of its own: A4's is used
 *   9 custom: ImageHelper_SetCustomWidth and ImageHelper_SetCustomHeight (inches)
 * Other values are refused. */
void ImageHelper_SetPageLayout(ImageHelperHandle handle, int32_t layout);
int32_t ImageHelper_GetPageLayout(ImageHelperHandle handle);
/* Custom sides in inches are 0 or more: a negative, NaN or infinite side is refused and the previous
 * one kept. The required size is at most 200 megapixels (a larger page gives the largest page of its
 * shape within them) and no side beyond what a page can have at the resolution. */
void ImageHelper_SetCustomWidth(ImageHelperHandle handle, double inches);
double ImageHelper_GetCustomWidth(ImageHelperHandle handle);
void ImageHelper_SetCustomHeight(ImageHelperHandle handle, double inches);
double ImageHelper_GetCustomHeight(ImageHelperHandle handle);
/* The setter takes a resolution index, not dots per inch: 0 gives 100 dpi, 1 150, 2 200 (the
 * initial value), 3 300, 4 500, 5 600; other values are refused. The getter answers dots per inch
 * (ImageHelper_SetDPI(h, 3) makes ImageHelper_GetDPI(h) answer 300). */
void ImageHelper_SetDPI(ImageHelperHandle handle, int32_t index);
int32_t ImageHelper_GetDPI(ImageHelperHandle handle);
/* Conversion type 0, 1 or 2 (the C++ ConversionType's conversion0, conversion1, conversion2); other
 * values are refused. It is stored and answered only: nothing in the library acts on it, nor on the
 * maximum size and the thumbnail size below. */
void ImageHelper_SetConversionType(ImageHelperHandle handle, int32_t type);
int32_t ImageHelper_GetConversionType(ImageHelperHandle handle);
/* The maximum and thumbnail sizes are stored and returned only; every value is kept. */
void ImageHelper_SetMaxSize(ImageHelperHandle handle, int32_t size);
int32_t ImageHelper_GetMaxSize(ImageHelperHandle handle);
void ImageHelper_SetThumbnailWidth(ImageHelperHandle handle, int32_t width);
int32_t ImageHelper_GetThumbnailWidth(ImageHelperHandle handle);
void ImageHelper_SetThumbnailHeight(ImageHelperHandle handle, int32_t height);
int32_t ImageHelper_GetThumbnailHeight(ImageHelperHandle handle);

/* The page size in pixels: the page layout's size in inches times dots per inch, truncated (A4 at
 * 200 dpi: 1653 x 2338). */
int32_t ImageHelper_GetRequiredWidth(ImageHelperHandle handle);
int32_t ImageHelper_GetRequiredHeight(ImageHelperHandle handle);
/* 70, 40 or 20, by the image quality. */
int32_t ImageHelper_GetJPEGQuality(ImageHelperHandle handle);
/* How much larger a sample (height, width in pixels) is than the required size, as a percentage of
 * the sample's side: along the side with the larger excess (the height on a tie, the other side when
 * one excess is negative), 1.0 when the sample is smaller both ways. (4000, 3000, 2338, 1653) gives
 * 41.55. */
float ImageHelper_GetSamplingSize(ImageHelperHandle handle, int32_t sampleHeight, int32_t sampleWidth,
                                  int32_t requiredHeight, int32_t requiredWidth);

/* Build one multi-page TIFF or PDF from JPEG page files.
 *
 * handle        the document settings of ImageHelper_Init; NULL fails the build.
 * workingFolder an existing folder the build may work in: before anything else, a file is
 *               created, written, read back and removed in it, and a folder where that fails
 *               (missing, not writable, NULL) fails the build. It is not made when missing, and
 *               nothing stays in it: the document goes to outputPath alone.
 * pages, count  count paths of JPEG files, in page order (a count of 0 or less: no pages). A NULL
 *               entry, a file that cannot be read or is no JPEG fails the build. The pages are only
 *               read.
 * outputPath    the document's path, written as a new file that takes the path's place only once
 *               it is complete: a failed build leaves whatever the path held. It must not be one of
 *               the pages.
 * xResolution, yResolution, quality
 *               dots per inch (not the index that ImageHelper_SetDPI takes) and a JPEG quality from
 *               1 to 100, as ImageHelper_GetDPI and ImageHelper_GetJPEGQuality answer them. The
 *               TIFF build re-encodes every page at that quality and records the resolutions in
 *               each page (a resolution of 0 or less fails the build). The PDF build uses neither:
 *               it embeds each JPEG as it is, its page sized by the JPEG's own density (it takes JFIF
 *               JPEGs only, see i2pdf_addjpeg).
 *
 * Result: 0 when the document was written; -1 for every failure, the reasons not told apart:
 * those above, no pages at all, an output that cannot be written, and for the PDF build a page
 * that the PDF writer refuses.
 */
int32_t ImageHelper_CreateTiffFileFromJpegArray(ImageHelperHandle handle, const char* workingFolder, char** pages,
                                                int32_t count, const char* outputPath, int32_t xResolution,
                                                int32_t yResolution, int32_t quality);
int32_t ImageHelper_CreatePdfFileFromJpegArray(ImageHelperHandle handle, const char* workingFolder, char** pages,
                                               int32_t count, const char* outputPath, int32_t xResolution,
                                               int32_t yResolution, int32_t quality);

#ifdef __cplusplus
}  /* extern "C" */
#endif

DOBRELANT_PUBLIC_END

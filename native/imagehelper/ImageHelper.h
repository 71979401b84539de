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

ImageHelperHandle ImageHelper_Init(void);
int32_t ImageHelper_OnLoad(ImageHelperHandle handle);
int32_t ImageHelper_OnUnload(ImageHelperHandle handle);
void ImageHelper_UInit(ImageHelperHandle handle);

void ImageHelper_SetImageQuality(ImageHelperHandle handle, int32_t quality);
int32_t ImageHelper_GetImageQuality(ImageHelperHandle handle);
void ImageHelper_SetPageLayout(ImageHelperHandle handle, int32_t layout);
int32_t ImageHelper_GetPageLayout(ImageHelperHandle handle);
/* Custom sides in inches are 0 or more: a negative, NaN or infinite side is refused and the previous
 * one kept. The required size is at most 200 megapixels (a larger page gives the largest page of its
 * shape within them) and no side beyond what a page can have at the resolution. */
void ImageHelper_SetCustomWidth(ImageHelperHandle handle, double inches);
double ImageHelper_GetCustomWidth(ImageHelperHandle handle);
void ImageHelper_SetCustomHeight(ImageHelperHandle handle, double inches);
double ImageHelper_GetCustomHeight(ImageHelperHandle handle);
/* Takes the resolution index 0 to 5; the getter answers dots per inch. */
void ImageHelper_SetDPI(ImageHelperHandle handle, int32_t index);
int32_t ImageHelper_GetDPI(ImageHelperHandle handle);
void ImageHelper_SetConversionType(ImageHelperHandle handle, int32_t type);
int32_t ImageHelper_GetConversionType(ImageHelperHandle handle);
/* The maximum and thumbnail sizes are stored and returned only; every value is kept. */
void ImageHelper_SetMaxSize(ImageHelperHandle handle, int32_t size);
int32_t ImageHelper_GetMaxSize(ImageHelperHandle handle);
void ImageHelper_SetThumbnailWidth(ImageHelperHandle handle, int32_t width);
int32_t ImageHelper_GetThumbnailWidth(ImageHelperHandle handle);
void ImageHelper_SetThumbnailHeight(ImageHelperHandle handle, int32_t height);
int32_t ImageHelper_GetThumbnailHeight(ImageHelperHandle handle);

int32_t ImageHelper_GetRequiredWidth(ImageHelperHandle handle);
int32_t ImageHelper_GetRequiredHeight(ImageHelperHandle handle);
int32_t ImageHelper_GetJPEGQuality(ImageHelperHandle handle);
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

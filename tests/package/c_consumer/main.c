/* A C host that finds the library through pkg-config: the document settings through the flat
 * functions, and the console routed to the host. */
#include <dobrelant/native/imagehelper/ImageHelper.h>
#include <dobrelant/platform/foundation/ConsoleSink.h>

#include <stdio.h>

static void count_line(const char* line, void* context) {
  (void)line;
  ++*(int*)context;
}

int main(void) {
  int lines = 0;
  Dobrelant_SetConsoleSink(count_line, &lines);
  ImageHelperHandle helper = ImageHelper_Init();
  if (helper == NULL) return 1;
  ImageHelper_SetDPI(helper, 3);
  const int32_t dpi = ImageHelper_GetDPI(helper);
  const int32_t width = ImageHelper_GetRequiredWidth(helper);
  ImageHelper_UInit(helper);
  Dobrelant_ResetConsoleSink();
  if (dpi != 300 || width <= 0) {
    fprintf(stderr, "unexpected settings: %d dpi, %d px wide\n", (int)dpi, (int)width);
    return 1;
  }
  printf("A4 at %d dpi is %d px wide\n", (int)dpi, (int)width);
  return 0;
}

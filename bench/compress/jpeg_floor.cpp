// jpeg_floor [--fsync] <photo.jpg> <page.jpg> <page width> <page height>
// The least work a photo-to-page job can do with libjpeg-turbo alone: decode shrunk in the DCT
// domain to the smallest k/8 that still covers the photo fitted within the page, reading the
// photo from its file as the decoder asks for it, box-resample to that size row by row as the
// scanlines arrive, and encode each finished row at quality 40 (4:2:0) straight into the file.
// The page is the photo upright, as the library's page road makes it: a photo whose EXIF
// orientation turns or mirrors it has its resampled rows put in their upright places in a page
// buffer, which is then encoded; an upright photo's page is never held whole. --fsync makes the
// page durable before the program ends, as the library does with its pages, in the same process.
// The floor of time and memory that compare.sh holds the library's page road to.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h uses size_t and FILE without including their headers.
#include <jpeglib.h>
#include <unistd.h>

namespace {

constexpr int kQuality = 40;
constexpr int kChannels = 3;

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void failJump(j_common_ptr info) { std::longjmp(reinterpret_cast<Failure*>(info->err)->jump, 1); }

// The smallest k/8 whose shrunk sides (libjpeg rounds them up) still cover the fitted size.
int coveringEighths(int width, int height, int needWidth, int needHeight) {
  for (int eighths = 1; eighths < 8; ++eighths) {
    if ((width * eighths + 7) / 8 >= needWidth && (height * eighths + 7) / 8 >= needHeight) return eighths;
  }
  return 8;
}

// Area weights of the source samples each output sample covers, for a shrink from `source` to
// `target` samples: output i reads source[first[i] ..] with weights[offset[i] ..], count[i] of them.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<int> offset;
  std::vector<float> weights;
};

Taps boxTaps(int source, int target) {
  const double ratio = double(source) / target;
  Taps taps;
  for (int i = 0; i < target; ++i) {
    const double begin = i * ratio;
    const double end = std::min<double>(source, (i + 1) * ratio);
    taps.first.push_back(static_cast<int>(begin));
    taps.offset.push_back(static_cast<int>(taps.weights.size()));
    int count = 0;
    for (int s = taps.first.back(); s < end; ++s, ++count) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
      taps.weights.push_back(static_cast<float>(covered / ratio));
    }
    taps.count.push_back(count);
  }
  return taps;
}

void shrinkRow(const unsigned char* row, const Taps& across, float* out) {
  const int width = static_cast<int>(across.first.size());
  for (int x = 0; x < width; ++x) {
    const unsigned char* pixel = row + std::size_t(across.first[x]) * kChannels;
    const float* weight = across.weights.data() + across.offset[x];
    float r = 0, g = 0, b = 0;
    for (int j = 0; j < across.count[x]; ++j, pixel += kChannels) {
      r += weight[j] * pixel[0];
      g += weight[j] * pixel[1];
      b += weight[j] * pixel[2];
    }
    out[x * kChannels + 0] = r;
    out[x * kChannels + 1] = g;
    out[x * kChannels + 2] = b;
  }
}

// The EXIF orientation (1 to 8) of an APP1 segment, 1 when it carries none.
int exifOrientation(const unsigned char* data, unsigned int length) {
  constexpr unsigned int kTiffStart = 6;  // after "Exif\0\0"
  if (length < kTiffStart + 8 || std::memcmp(data, "Exif\0\0", kTiffStart) != 0) return 1;
  const unsigned char* tiff = data + kTiffStart;
  const unsigned int size = length - kTiffStart;
  const bool little = tiff[0] == 'I';
  const auto read = [&](unsigned int at, int bytes) {
    unsigned int value = 0;
    for (int i = 0; i < bytes; ++i) value |= unsigned(tiff[at + (little ? i : bytes - 1 - i)]) << (8 * i);
    return value;
  };
  const unsigned int directory = read(4, 4);
  if (directory > size - 2) return 1;
  const unsigned int entries = read(directory, 2);
  for (unsigned int i = 0; i < entries && directory + 2 + 12 * (i + 1) <= size; ++i) {
    const unsigned int entry = directory + 2 + 12 * i;
    if (read(entry, 2) != 0x0112) continue;
    const unsigned int orientation = read(entry + 8, 2);
    return orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
  }
  return 1;
}

int orientationOf(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1) return exifOrientation(marker->data, marker->data_length);
  }
  return 1;
}

bool swapsAxes(int orientation) { return orientation >= 5; }

// Where the stored pixel (x, y) of a width x height picture goes in the upright one.
void uprightPlace(int orientation, int x, int y, int width, int height, int& u, int& v) {
  switch (orientation) {
    case 2: u = width - 1 - x, v = y; break;
    case 3: u = width - 1 - x, v = height - 1 - y; break;
    case 4: u = x, v = height - 1 - y; break;
    case 5: u = y, v = x; break;
    case 6: u = height - 1 - y, v = x; break;
    case 7: u = height - 1 - y, v = width - 1 - x; break;
    case 8: u = y, v = width - 1 - x; break;
    default: u = x, v = y; break;
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct Job {
  jpeg_decompress_struct in{};
  jpeg_compress_struct out{};
  Failure inFailure{};
  Failure outFailure{};
  ~Job() {
    jpeg_destroy_decompress(&in);
    jpeg_destroy_compress(&out);
  }
};

// libjpeg longjmps out of here on a damaged photo; nothing with a destructor is created below
// the setjmp.
bool run(Job& job, std::FILE* photo, std::FILE* page, int pageWidth, int pageHeight,
         std::vector<unsigned char>& sourceRow, std::vector<float>& shrunk, std::vector<float>& sums,
         std::vector<unsigned char>& pageRow, std::vector<unsigned char>& turned, Taps& across, Taps& down) {
  if (setjmp(job.inFailure.jump) || setjmp(job.outFailure.jump)) return false;
  jpeg_stdio_src(&job.in, photo);
  jpeg_save_markers(&job.in, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&job.in, TRUE);
  const int orientation = orientationOf(job.in);
  const bool swaps = swapsAxes(orientation);
  // The upright photo is fitted within the page; the resampling works in stored axes.
  const double uprightWidth = swaps ? job.in.image_height : job.in.image_width;
  const double uprightHeight = swaps ? job.in.image_width : job.in.image_height;
  const double fit = std::min(pageWidth / uprightWidth, pageHeight / uprightHeight);
  const int width = static_cast<int>(std::ceil(job.in.image_width * fit - 1e-6));
  const int height = static_cast<int>(std::ceil(job.in.image_height * fit - 1e-6));
  if (fit > 1) return false;  // a floor for shrinking only
  job.in.scale_num = coveringEighths(job.in.image_width, job.in.image_height, width, height);
  job.in.scale_denom = 8;
  job.in.out_color_space = JCS_RGB;
  jpeg_start_decompress(&job.in);
  across = boxTaps(static_cast<int>(job.in.output_width), width);
  down = boxTaps(static_cast<int>(job.in.output_height), height);

  jpeg_stdio_dest(&job.out, page);
  job.out.image_width = swaps ? height : width;
  job.out.image_height = swaps ? width : height;
  job.out.input_components = kChannels;
  job.out.in_color_space = JCS_RGB;
  jpeg_set_defaults(&job.out);
  jpeg_set_quality(&job.out, kQuality, TRUE);
  jpeg_start_compress(&job.out, TRUE);

  // A shrink makes each source row count for at most two neighbouring page rows: the current
  // one and the next, whose sums are kept side by side.
  const std::size_t rowFloats = std::size_t(width) * kChannels;
  sourceRow.resize(std::size_t(job.in.output_width) * kChannels);
  shrunk.resize(rowFloats);
  sums.assign(rowFloats * 2, 0.0f);
  pageRow.resize(rowFloats);
  if (orientation != 1) turned.resize(rowFloats * height);
  int current = 0;
  while (job.in.output_scanline < job.in.output_height) {
    const int s = static_cast<int>(job.in.output_scanline);
    JSAMPROW row = sourceRow.data();
    jpeg_read_scanlines(&job.in, &row, 1);
    shrinkRow(sourceRow.data(), across, shrunk.data());
    for (int y = current; y <= current + 1 && y < height; ++y) {
      const int k = s - down.first[y];
      if (k < 0 || k >= down.count[y]) continue;
      const float weight = down.weights[down.offset[y] + k];
      float* sum = sums.data() + rowFloats * (y - current);
      for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += weight * shrunk[i];
    }
    if (current < height && s == down.first[current] + down.count[current] - 1) {
      for (std::size_t i = 0; i < rowFloats; ++i) {
        pageRow[i] = static_cast<unsigned char>(std::clamp(sums[i] + 0.5f, 0.0f, 255.0f));
      }
      if (orientation == 1) {
        JSAMPROW out = pageRow.data();
        jpeg_write_scanlines(&job.out, &out, 1);
      } else {
        const std::size_t uprightStride = std::size_t(job.out.image_width) * kChannels;
        for (int x = 0, u = 0, v = 0; x < width; ++x) {
          uprightPlace(orientation, x, current, width, height, u, v);
          std::memcpy(&turned[uprightStride * v + std::size_t(u) * kChannels], &pageRow[std::size_t(x) * kChannels],
                      kChannels);
        }
      }
      std::copy(sums.begin() + rowFloats, sums.end(), sums.begin());
      std::fill(sums.begin() + rowFloats, sums.end(), 0.0f);
      ++current;
    }
  }
  jpeg_finish_decompress(&job.in);
  if (current != height) return false;
  if (orientation != 1) {
    const std::size_t uprightStride = std::size_t(job.out.image_width) * kChannels;
    while (job.out.next_scanline < job.out.image_height) {
      JSAMPROW out = &turned[uprightStride * job.out.next_scanline];
      jpeg_write_scanlines(&job.out, &out, 1);
    }
  }
  jpeg_finish_compress(&job.out);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool durable = argc == 6 && std::strcmp(argv[1], "--fsync") == 0;
  if (argc != 5 && !durable) {
    std::fprintf(stderr, "usage: %s [--fsync] <photo.jpg> <page.jpg> <page width> <page height>\n", argv[0]);
    return 2;
  }
  char** args = argv + (durable ? 2 : 1);
  const std::unique_ptr<std::FILE, FileCloser> photo(std::fopen(args[0], "rb"));
  if (!photo) {
    std::fprintf(stderr, "cannot read %s\n", args[0]);
    return 1;
  }
  const std::unique_ptr<std::FILE, FileCloser> page(std::fopen(args[1], "wb"));
  if (!page) {
    std::fprintf(stderr, "cannot write %s\n", args[1]);
    return 1;
  }
  Job job;
  job.in.err = jpeg_std_error(&job.inFailure.manager);
  job.inFailure.manager.error_exit = failJump;
  jpeg_create_decompress(&job.in);
  job.out.err = jpeg_std_error(&job.outFailure.manager);
  job.outFailure.manager.error_exit = failJump;
  jpeg_create_compress(&job.out);
  std::vector<unsigned char> sourceRow, pageRow, turned;
  std::vector<float> shrunk, sums;
  Taps across, down;
  if (!run(job, photo.get(), page.get(), std::atoi(args[2]), std::atoi(args[3]), sourceRow, shrunk, sums, pageRow,
           turned, across, down)) {
    std::fprintf(stderr, "cannot make a page of %s\n", args[0]);
    return 1;
  }
  if (std::fflush(page.get()) != 0) return 1;
  return durable && ::fsync(fileno(page.get())) != 0 ? 1 : 0;
}

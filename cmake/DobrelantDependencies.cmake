# Every third-party library the layers use, found once. scripts/setup.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenCV REQUIRED COMPONENTS core imgproc)
find_package(TIFF REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# Cairo's rasteriser, called directly where bands of a magnified picture are resampled side by side.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(EXIF REQUIRED IMPORTED_TARGET libexif)
pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
pkg_check_modules(LCMS2 IMPORTED_TARGET lcms2)

if(DOBRELANT_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(DOBRELANT_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# OpenCV's config exports plain target names; one interface target keeps the module lists short.
add_library(dobrelant_opencv INTERFACE)
target_link_libraries(dobrelant_opencv INTERFACE opencv_core opencv_imgproc)
target_include_directories(dobrelant_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})

# The TensorFlow Lite runner: flatc generates the model reader, whose FlatBuffers runtime is headers
# only; XNNPACK (with its thread-pool library) runs the graphs.
find_program(DOBRELANT_FLATC flatc REQUIRED)
find_path(FLATBUFFERS_INCLUDE_DIR flatbuffers/flatbuffers.h REQUIRED)
add_library(dobrelant_flatbuffers INTERFACE)
target_include_directories(dobrelant_flatbuffers SYSTEM INTERFACE ${FLATBUFFERS_INCLUDE_DIR})
find_path(XNNPACK_INCLUDE_DIR xnnpack.h REQUIRED)
find_library(XNNPACK_LIBRARY XNNPACK REQUIRED)
find_library(PTHREADPOOL_LIBRARY pthreadpool REQUIRED)
add_library(dobrelant_xnnpack INTERFACE)
target_include_directories(dobrelant_xnnpack SYSTEM INTERFACE ${XNNPACK_INCLUDE_DIR})
target_link_libraries(dobrelant_xnnpack INTERFACE ${XNNPACK_LIBRARY} ${PTHREADPOOL_LIBRARY} Threads::Threads)

# ONNX Runtime is opened at run time, never linked: the build's copy (scripts/fetch/onnxruntime.sh)
# is installed beside the library, where the library looks for it first.
set(DOBRELANT_ONNXRUNTIME_LIBRARY ${PROJECT_SOURCE_DIR}/third_party/onnxruntime/lib/libonnxruntime.so.1)

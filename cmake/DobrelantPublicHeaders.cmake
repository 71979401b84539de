# The host-facing headers. These, and every project header they include, are what the package
# installs (under include/dobrelant, reached as <dobrelant/...>) and what libdobrelant exports.
set(DOBRELANT_PUBLIC_HEADERS
  native/imagehelper/ImageHelper.h
  native/pdf/i2pdf.h
  native/util/dlist.h
  native/util/file_utils.h
  native/bridge/IImageHelper.h
  native/bridge/Common.h
  native/bridge/Config.h
  native/imageops/IImageOpsAI.h
  services/core/Enums.h
  services/core/Config.h
  services/core/ImgException.h
  services/core/FaceHelperException.h
  services/imghelper/ImgHelper.h
  services/faces/HumanFaceHelper.h
  services/faces/FaceCallbacks.h
  services/codes/OpticalCodeGenerator.h
  services/inference/ORTWrapper.h
  services/inference/ORTValue.h
  screens/callbacks/CaptureCallbacks.h
  screens/capture/CameraHelper.h
  screens/camera/CaptureImageController.h
  screens/picker/SystemCameraViewController.h
  screens/review/CropImageController.h
  screens/polygons/PolygonLiveView.h
  screens/polygons/PolygonCropView.h
  screens/scanner/ScannerViewController.h
  screens/scanner/ScannerViewControllerDelegate.h
  screens/toast/Toast.h
  screens/toast/ToastManager.h
  screens/toast/ToastStyle.h
  screens/toast/ToastPresentation.h
  platform/foundation/Console.h
  platform/foundation/ConsoleSink.h
  platform/foundation/Folders.h
  platform/dispatch/MainLoop.h
  platform/dispatch/Queue.h
  platform/graphics/ImageCodec.h
  platform/runtime/MessageTable.h
  platform/ui/Window.h
  platform/ui/ViewController.h
  platform/ui/Storyboard.h
  platform/ui/Button.h
  platform/ui/Label.h
  platform/ui/Rendering.h
  platform/ui/Accessibility.h
  platform/ui/LayoutConstraint.h
  platform/dispatch/Clock.h
  platform/graphics/BitmapContext.h
  platform/graphics/Orientation.h
  platform/capture/VirtualCamera.h
  platform/picker/ImagePickerController.h)

set(DOBRELANT_PUBLIC_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.h.in ${DOBRELANT_PUBLIC_INCLUDE_DIR}/dobrelant/Version.h @ONLY)
# Staged on every build (it rewrites only what changed), so a header that starts including another
# brings it into the package without a new configure.
list(JOIN DOBRELANT_PUBLIC_HEADERS ";" public_headers)
add_custom_target(dobrelant_public_headers ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DOUT=${DOBRELANT_PUBLIC_INCLUDE_DIR}/dobrelant
          "-DHEADERS=${public_headers}" -P ${PROJECT_SOURCE_DIR}/cmake/StagePublicHeaders.cmake
  COMMENT "Staging the public headers"
  VERBATIM)

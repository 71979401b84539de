#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/core/Enums.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::runtime {
class MessageTable;
}

namespace dobrelant::services {

// Scopes the capture settings; has no members of its own.
class Config {
 public:
  // The process-wide capture settings. Every value starts afresh with the process and changes only
  // when a host or a screen writes it. Reads and writes from several threads are safe; the last
  // writer wins. The enumeration-typed settings store whatever raw integer they are given.
  class CaptureSupport {
   public:
    // The folder of page files and working folder of document building.
    // Reading while nothing is stored sets LastLogInfo to "OutputPath is not Set. Using default
    // path", prints it, and stores and answers the default working folder, "DobrelantDemoWorking1"
    // in the documents folder (foundation::documentsDirectory()), made when missing. Set a folder
    // first to avoid both.
    // Writing makes the folder's last part only (its parent must exist) and stores it when a file
    // can be made and removed in it. Otherwise the earlier folder stays, nothing is thrown, and
    // LastLogInfo reads "Invalid OutputPath" (printed too), with ImgHelper::LastError() saying why:
    // clear LastLogInfo before the write to tell a refusal apart.
    // A relative folder is stored as given: pages are written relative to the process's working
    // folder at the moment each is saved, and the paths a capture delivers are relative too.
    static std::string OutputPath();
    static void setOutputPath(std::string_view path);

    static bool CaptureSound();
    static void setCaptureSound(bool on);
    static bool ShowCaptureCountAndLimit();
    static void setShowCaptureCountAndLimit(bool on);
    static bool EnableFlash();
    static void setEnableFlash(bool on);
    static ColorModes ColorMode();
    static void setColorMode(ColorModes mode);
    static std::string LastLogInfo();
    static void setLastLogInfo(std::string_view text);
    static std::int64_t MaxPage();
    static void setMaxPage(std::int64_t pages);
    static std::int64_t CameraToggle();
    static void setCameraToggle(std::int64_t value);
    static CroppingType DocumentCropping();
    static void setDocumentCropping(CroppingType type);
    static bool PerspectiveCorrection();
    static void setPerspectiveCorrection(bool on);
    static CaptureModes CaptureMode();
    static void setCaptureMode(CaptureModes mode);

    // "COMPANY:Norvelta® Technologies\nNAME:DobrelantSDK\nVERSION: 4.1.0": a fixed text of this
    // interface, which does not follow the library's version (<dobrelant/Version.h>).
    static std::string SDKInfo();

    // The class-method pairs named after each setting, for hosts that bind by message name.
    static const runtime::MessageTable& messages();
  };
};

// The page paths of the last finished capture (empty until one finishes).
std::vector<std::string> lastCapturedImagePaths();
void setLastCapturedImagePaths(std::vector<std::string> paths);

}  // namespace dobrelant::services

DOBRELANT_PUBLIC_END

#pragma once
#include <string>

#include "platform/foundation/Export.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::screens {

class ScannerViewController;

// What a host implements to receive the code that the user accepted on the scanner screen. The
// screen holds its delegate weakly and calls it on the main thread, after it has begun to leave.
class DOBRELANT_EXPORT ScannerViewControllerDelegate {
 public:
  virtual ~ScannerViewControllerDelegate() = default;
  virtual void scannerViewController(ScannerViewController& controller, const std::string& didCompleteWith) = 0;
};

}  // namespace dobrelant::screens

DOBRELANT_PUBLIC_END

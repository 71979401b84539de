#pragma once
#include <memory>
#include <optional>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StackView.h"
#include "platform/ui/ViewController.h"

namespace dobrelant::screens {

// The result panel of the scanner: the marked frame, the code's text and the buttons "Retry",
// "Completed" and "Cancel", in the lower half of the screen.
struct ScannerResultPanel {
  std::shared_ptr<ui::View> panel;
  std::shared_ptr<ui::ImageView> imageView;
  std::shared_ptr<ui::StackView> buttonRow;
};

// Styles `label` as the panel's code text (the screen keeps one label for its whole life).
void styleCodeLabel(ui::Label& label);

// Builds the panel, adds it to `owner`'s view and lays it out with constraints. The buttons send
// "retryScanning", "completeScanning" and "cancelScanning" to `owner` on touch-up-inside.
ScannerResultPanel showScannerResultPanel(ui::ViewController& owner, const std::shared_ptr<ui::Label>& label,
                                          std::optional<graphics::Image> image);

}  // namespace dobrelant::screens

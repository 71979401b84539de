/*
 * Builds the scanner's result panel in code: a black rounded view pinned to the bottom half of the
 * owner's view. It holds the frame image in its top half, the shared code label under it and a row
 * of three equal-width buttons at the bottom. Each button reaches the owner by selector name, so
 * the owner must have those actions registered. The label is reused across panels, so its old
 * constraints are dropped before it joins a new panel.
 */
#include "screens/scanner/ScannerResultPanel.h"

#include <string>
#include <vector>

#include "platform/ui/LayoutConstraint.h"

namespace dobrelant::screens {

namespace {

constexpr double kInset = 10;
constexpr double kGapAboveButtons = 20;
constexpr double kButtonRowHeight = 40;
constexpr double kPanelCornerRadius = 20;
constexpr double kControlCornerRadius = 10;
constexpr double kLabelFontSize = 18;
constexpr graphics::Color kButtonColor{0.4039, 0.59, 0, 1};

// The owner becomes the target through shared_from_this, and the selector named here is what it
// receives on touch-up-inside.
std::shared_ptr<ui::Button> makeButton(ui::ViewController& owner, const std::string& title, std::string selector) {
  auto button = std::make_shared<ui::Button>(ui::Button::Type::system);
  button->setTitle(title, ui::stateNormal);
  button->setTitleColor(graphics::Color::white(), ui::stateNormal);
  button->setBackgroundColor(kButtonColor);
  button->layer().cornerRadius = kControlCornerRadius;
  button->addTarget(owner.shared_from_this(), std::move(selector), ui::touchUpInside);
  return button;
}

}  // namespace

void styleCodeLabel(ui::Label& label) {
  label.setFont(ui::Font::systemFont(kLabelFontSize));
  label.setTextAlignment(ui::TextAlignment::center);
  label.setLineBreakMode(ui::LineBreakMode::wordWrapping);
  // Zero lines lets the label wrap onto as many lines as the code's text needs.
  label.setNumberOfLines(0);
  label.setBackgroundColor(graphics::Color::white());
  label.setTextColor(graphics::Color::black());
  label.layer().cornerRadius = kControlCornerRadius;
  // Clipping makes the rounded corners cut the white background too.
  label.setClipsToBounds(true);
}

ScannerResultPanel showScannerResultPanel(ui::ViewController& owner, const std::shared_ptr<ui::Label>& label,
                                          std::optional<graphics::Image> image) {
  const auto& view = owner.view();
  ScannerResultPanel result;
  result.panel = std::make_shared<ui::View>();
  auto& panel = *result.panel;
  panel.setBackgroundColor(graphics::Color::black());
  panel.layer().cornerRadius = kPanelCornerRadius;
  panel.layer().borderWidth = 1;
  // Autoresizing masks are turned off for each view here, so only the constraints activated below
  // place them.
  panel.setTranslatesAutoresizingMaskIntoConstraints(false);
  view->addSubview(result.panel);

  result.imageView = std::make_shared<ui::ImageView>();
  result.imageView->setContentMode(ui::ContentMode::scaleAspectFit);
  result.imageView->setImage(std::move(image));
  result.imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
  panel.addSubview(result.imageView);

  // The label outlives the panels it was placed in; it takes only the new panel's constraints.
  ui::LayoutConstraint::deactivate(std::vector(label->constraints()));
  label->setTranslatesAutoresizingMaskIntoConstraints(false);
  panel.addSubview(label);

  result.buttonRow = std::make_shared<ui::StackView>();
  auto& row = *result.buttonRow;
  row.setAxis(ui::StackView::Axis::horizontal);
  row.setDistribution(ui::StackView::Distribution::fillEqually);
  row.setSpacing(kInset);
  row.addArrangedSubview(makeButton(owner, "Retry", "retryScanning"));
  row.addArrangedSubview(makeButton(owner, "Completed", "completeScanning"));
  row.addArrangedSubview(makeButton(owner, "Cancel", "cancelScanning"));
  row.setTranslatesAutoresizingMaskIntoConstraints(false);
  panel.addSubview(result.buttonRow);

  auto& imageView = *result.imageView;
  // From the top: the image sits 10 points below the panel top at half the panel's height, the
  // label 10 below it, and the button row is 40 high with 20 above and below. On an 800-point view
  // the panel is 400 high and the image 200, so the label gets 400 − 10 − 200 − 10 − 20 − 40 − 20
  // = 100 points.
  ui::LayoutConstraint::activate({
      panel.leadingAnchor().constraintEqualTo(view->leadingAnchor()),
      panel.trailingAnchor().constraintEqualTo(view->trailingAnchor()),
      panel.bottomAnchor().constraintEqualTo(view->bottomAnchor()),
      panel.heightAnchor().constraintEqualTo(view->heightAnchor(), 0.5, 0),

      imageView.topAnchor().constraintEqualTo(panel.topAnchor(), kInset),
      imageView.leadingAnchor().constraintEqualTo(panel.leadingAnchor(), kInset),
      imageView.trailingAnchor().constraintEqualTo(panel.trailingAnchor(), -kInset),
      imageView.heightAnchor().constraintEqualTo(panel.heightAnchor(), 0.5, 0),

      label->topAnchor().constraintEqualTo(imageView.bottomAnchor(), kInset),
      label->leadingAnchor().constraintEqualTo(panel.leadingAnchor(), kInset),
      label->trailingAnchor().constraintEqualTo(panel.trailingAnchor(), -kInset),
      label->bottomAnchor().constraintEqualTo(row.topAnchor(), -kGapAboveButtons),

      row.leadingAnchor().constraintEqualTo(panel.leadingAnchor(), kInset),
      row.trailingAnchor().constraintEqualTo(panel.trailingAnchor(), -kInset),
      row.bottomAnchor().constraintEqualTo(panel.bottomAnchor(), -kGapAboveButtons),
      row.heightAnchor().constraintEqualToConstant(kButtonRowHeight),
  });
  return result;
}

}  // namespace dobrelant::screens

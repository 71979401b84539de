// A host that only knows the installed package: one umbrella include, then the library's own
// settings, its console routed to the host, its resource bundle found next to the library, and
// views of its own placed by constraints.
#include <dobrelant/Dobrelant.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

int main() {
  namespace foundation = dobrelant::foundation;
  if (std::strcmp(DOBRELANT_VERSION_STRING, PACKAGE_VERSION) != 0) {
    std::cerr << "header version " << DOBRELANT_VERSION_STRING << " but package " << PACKAGE_VERSION << '\n';
    return 1;
  }
  const auto bundle = foundation::resourceBundleDirectory();
  if (!std::filesystem::is_directory(bundle)) {
    std::cerr << "no resource bundle at " << bundle << '\n';
    return 1;
  }

  std::vector<std::string> lines;
  foundation::setConsoleSink([&](std::string_view line) { lines.emplace_back(line); });
  auto& helper = dobrelant::services::ImgHelper::shared();
  helper.SetDPI(dobrelant::services::DPI::dpi300);
  const bool saved = helper.CompressToJPEG(dobrelant::graphics::Image{}, "/nonexistent/folder/page.JPEG");
  foundation::resetConsoleSink();
  if (saved || helper.GetDPI() != dobrelant::services::DPI::dpi300) {
    std::cerr << "the library's settings or its refusal of an empty image did not reach the host\n";
    return 1;
  }
  namespace ui = dobrelant::ui;
  using dobrelant::graphics::Rect;
  auto panel = ui::View::make<ui::View>(Rect{{0, 0}, {300, 200}});
  auto badge = ui::View::make<ui::View>(Rect{});
  panel->addSubview(badge);
  badge->setTranslatesAutoresizingMaskIntoConstraints(false);
  ui::LayoutConstraint::activate({badge->widthAnchor().constraintEqualToConstant(120),
                                  badge->heightAnchor().constraintEqualToConstant(80),
                                  badge->leftAnchor().constraintEqualTo(panel->leftAnchor(), 10),
                                  badge->topAnchor().constraintEqualTo(panel->topAnchor(), 20)});
  panel->layoutIfNeeded();
  if (badge->frame() != Rect{{10, 20}, {120, 80}}) {
    std::cerr << "the host's constraints did not place its view\n";
    return 1;
  }

  std::cout << "bundle: " << bundle << ", " << lines.size() << " console line(s) routed to the host\n";
  return 0;
}

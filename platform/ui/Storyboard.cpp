#include "platform/ui/Storyboard.h"

#include <fstream>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StackView.h"

namespace dobrelant::ui {

using nlohmann::json;

struct Storyboard::Document {
  json scenes;
};

namespace {

using BuiltView = std::function<std::shared_ptr<View>(const json&)>;

struct Registry {
  std::mutex mutex;
  std::map<std::string, Storyboard::ControllerFactory, std::less<>> controllers;
  std::map<std::string, BuiltView, std::less<>> views{
      {"View", [](const json&) { return std::make_shared<View>(); }},
      {"ImageView", [](const json&) { return std::make_shared<ImageView>(); }},
      {"Label", [](const json&) { return std::make_shared<Label>(); }},
      {"StackView", [](const json&) { return std::make_shared<StackView>(); }},
      {"Button",
       [](const json& spec) {
         const bool system = spec.value("buttonType", std::string("custom")) == "system";
         return std::make_shared<Button>(system ? Button::Type::system : Button::Type::custom);
       }},
  };
};

Registry& registry() {
  static auto* const r = new Registry();
  return *r;
}

graphics::Color colorOf(const json& value) {
  if (value.is_string() && value.get<std::string>() == "clear") return graphics::Color::clear();
  const auto c = value.get<std::vector<double>>();
  return {c.at(0), c.at(1), c.at(2), c.size() > 3 ? c[3] : 1.0};
}

graphics::Rect rectOf(const json& value) {
  const auto r = value.get<std::vector<double>>();
  return {{r.at(0), r.at(1)}, {r.at(2), r.at(3)}};
}

unsigned eventOf(const std::string& name) {
  if (name == "touchDown") return touchDown;
  if (name == "valueChanged") return valueChanged;
  return touchUpInside;
}

class Builder {
 public:
  Builder(const Bundle& bundle, const std::shared_ptr<ViewController>& owner) : bundle_(bundle), owner_(owner) {}

  std::vector<std::pair<std::string, std::weak_ptr<View>>> outlets;

  std::shared_ptr<View> build(const json& spec) {
    const std::string cls = spec.value("class", std::string("View"));
    std::shared_ptr<View> view;
    {
      auto& r = registry();
      std::lock_guard guard(r.mutex);
      if (auto it = r.views.find(cls); it != r.views.end()) view = it->second(spec);
    }
    if (!view) {
      foundation::consoleLine("Unknown class " + cls + " in storyboard; using View");
      view = std::make_shared<View>();
    }
    applyLook(*view, spec);
    if (spec.contains("outlet")) outlets.emplace_back(spec["outlet"].get<std::string>(), view);
    if (auto* control = dynamic_cast<Control*>(view.get()); control && spec.contains("actions")) {
      for (const auto& a : spec["actions"]) {
        control->addTarget(owner_, a.at("selector").get<std::string>(), eventOf(a.value("event", std::string())));
      }
    }
    auto* stack = dynamic_cast<StackView*>(view.get());
    for (const auto& child : spec.value("subviews", json::array())) {
      auto sub = build(child);
      if (stack) stack->addArrangedSubview(sub);
      else view->addSubview(sub);
    }
    return view;
  }

 private:
  std::optional<graphics::Image> image(const json& name) const {
    auto found = bundle_.image(name.get<std::string>());
    if (!found) foundation::consoleLine("Could not load image named " + name.get<std::string>());
    return found;
  }

  void applyLook(View& v, const json& s) const {
    if (s.contains("frame")) v.setFrame(rectOf(s["frame"]));
    if (s.contains("backgroundColor")) v.setBackgroundColor(colorOf(s["backgroundColor"]));
    v.setHidden(s.value("hidden", false));
    v.setAlpha(s.value("alpha", 1.0));
    v.setTag(s.value("tag", 0));
    v.setClipsToBounds(s.value("clipsToBounds", false));
    v.setUserInteractionEnabled(s.value("userInteractionEnabled", true));
    v.setAutoresizingMask(s.value("autoresizingMask", 0u));
    v.layer().borderWidth = s.value("borderWidth", 0.0);
    if (s.contains("borderColor")) v.layer().borderColor = colorOf(s["borderColor"]);
    v.layer().cornerRadius = s.value("cornerRadius", 0.0);
    if (auto* iv = dynamic_cast<ImageView*>(&v)) {
      if (s.contains("image")) iv->setImage(image(s["image"]));
      iv->setContentMode(static_cast<ContentMode>(s.value("contentMode", 0)));
    }
    if (auto* label = dynamic_cast<Label*>(&v)) {
      label->setText(s.value("text", std::string()));
      label->setFont({"DejaVu Sans", s.value("fontSize", 17.0), s.value("bold", false)});
      if (s.contains("textColor")) label->setTextColor(colorOf(s["textColor"]));
      label->setTextAlignment(static_cast<TextAlignment>(s.value("textAlignment", 4)));
      label->setNumberOfLines(s.value("numberOfLines", 1));
    }
    if (auto* button = dynamic_cast<Button*>(&v)) {
      if (s.contains("title")) button->setTitle(s["title"].get<std::string>());
      if (s.contains("titleColor")) button->setTitleColor(colorOf(s["titleColor"]));
      if (s.contains("image")) button->setImage(image(s["image"]));
      if (s.contains("tintColor")) button->setTintColor(colorOf(s["tintColor"]));
      if (s.contains("fontSize")) button->setTitleFont({"DejaVu Sans", s["fontSize"].get<double>(), s.value("bold", false)});
    }
    if (auto* stack = dynamic_cast<StackView*>(&v)) {
      stack->setAxis(static_cast<StackView::Axis>(s.value("axis", 0)));
      stack->setDistribution(static_cast<StackView::Distribution>(s.value("distribution", 0)));
      stack->setSpacing(s.value("spacing", 0.0));
    }
  }

  const Bundle& bundle_;
  std::shared_ptr<ViewController> owner_;
};

}  // namespace

void Storyboard::registerControllerClass(std::string name, ControllerFactory factory) {
  auto& r = registry();
  std::lock_guard guard(r.mutex);
  r.controllers[std::move(name)] = std::move(factory);
}

void Storyboard::registerViewClass(std::string name, ViewFactory factory) {
  auto& r = registry();
  std::lock_guard guard(r.mutex);
  r.views[std::move(name)] = [factory = std::move(factory)](const json&) { return factory(); };
}

Storyboard::Storyboard(std::string name, Bundle bundle, std::shared_ptr<const Document> document)
    : name_(std::move(name)), bundle_(std::move(bundle)), document_(std::move(document)) {}

std::shared_ptr<Storyboard> Storyboard::load(std::string_view name, const Bundle& bundle, std::string* error) {
  auto fail = [error](std::string why) -> std::shared_ptr<Storyboard> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  const std::string file = std::string(name) + ".storyboard.json";
  auto path = bundle.pathForResource(file);
  if (!path) return fail("Could not find a storyboard named " + std::string(name) + " in " + bundle.root().string());
  std::ifstream in(*path);
  auto document = std::make_shared<Document>();
  try {
    const json parsed = json::parse(in);
    document->scenes = parsed.at("scenes");
    if (!document->scenes.is_array()) return fail(file + ": \"scenes\" is not a list");
  } catch (const json::exception& e) {
    return fail(file + ": " + e.what());
  }
  return std::make_shared<Storyboard>(std::string(name), bundle, std::move(document));
}

std::vector<std::string> Storyboard::sceneIdentifiers() const {
  std::vector<std::string> ids;
  for (const auto& scene : document_->scenes) ids.push_back(scene.value("identifier", std::string()));
  return ids;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewController(std::string_view identifier) {
  for (const auto& scene : document_->scenes) {
    if (scene.value("identifier", std::string()) != identifier) continue;
    const std::string cls = scene.value("class", std::string("ViewController"));
    std::shared_ptr<ViewController> controller;
    {
      auto& r = registry();
      std::lock_guard guard(r.mutex);
      if (auto it = r.controllers.find(cls); it != r.controllers.end()) controller = it->second();
    }
    if (!controller) {
      foundation::consoleLine("Unknown class " + cls + " in storyboard; using ViewController");
      controller = std::make_shared<ViewController>();
    }
    controller->storyboard_ = shared_from_this();
    try {
      Builder builder(bundle_, controller);
      controller->storyboardView_ = builder.build(scene.at("view"));
      controller->storyboardOutlets_ = std::move(builder.outlets);
    } catch (const json::exception& e) {
      foundation::consoleLine("Storyboard " + name_ + ", scene " + std::string(identifier) + ": " + e.what());
      return nullptr;
    }
    return controller;
  }
  return nullptr;
}

}  // namespace dobrelant::ui

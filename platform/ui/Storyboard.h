#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Bundle.h"
#include "platform/ui/ViewController.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

// A storyboard: scenes by identifier, each a controller class with a view tree whose outlets and
// button actions are connected to the controller by name. Stored as JSON in a bundle:
//   {"scenes": [{"identifier": "...", "class": "...", "view": {view}}]}
//   view: {"class": "View|ImageView|Label|Button|StackView|<registered>", "frame": [x, y, w, h],
//          "outlet": "...", "actions": [{"event": "touchUpInside|touchDown", "selector": "..."}],
//          "subviews": [...], and the look (colours as [r, g, b, a]; see Storyboard.cpp)}
// Controller and view classes are made through factories registered under their names; an
// unknown class gives the base class (the caller checks the class it expects).
class Storyboard : public std::enable_shared_from_this<Storyboard> {
 public:
  using ControllerFactory = std::function<std::shared_ptr<ViewController>()>;
  using ViewFactory = std::function<std::shared_ptr<View>()>;

  static void registerControllerClass(std::string name, ControllerFactory factory);
  static void registerViewClass(std::string name, ViewFactory factory);

  // Null when the bundle has no such storyboard or it cannot be read; `error` says why.
  static std::shared_ptr<Storyboard> load(std::string_view name, const Bundle& bundle, std::string* error = nullptr);

  const std::string& name() const { return name_; }
  const Bundle& bundle() const { return bundle_; }
  std::vector<std::string> sceneIdentifiers() const;
  // A new controller of the scene, its view tree made and waiting for the view to load. Null when
  // the storyboard has no such scene.
  std::shared_ptr<ViewController> instantiateViewController(std::string_view identifier);

  struct Document;
  Storyboard(std::string name, Bundle bundle, std::shared_ptr<const Document> document);

 private:
  std::string name_;
  Bundle bundle_;
  std::shared_ptr<const Document> document_;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END

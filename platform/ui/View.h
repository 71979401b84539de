#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutAnchor.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::ui {

class GestureRecognizer;
class LayoutConstraint;
class View;
class ViewController;
class Window;

// Autoresizing bits by the platform's numbering.
enum AutoresizingMask : unsigned {
  autoresizingNone = 0,
  flexibleLeftMargin = 1,
  flexibleWidth = 2,
  flexibleRightMargin = 4,
  flexibleTopMargin = 8,
  flexibleHeight = 16,
  flexibleBottomMargin = 32,
};

// State a caller attaches to a view (View::setAssociatedObject); its own type tells kinds apart.
struct AssociatedObject {
  virtual ~AssociatedObject() = default;
};

// One finger on the screen, located in window points.
struct Touch {
  graphics::Point windowLocation;
  graphics::Point location(const View& view) const;
};
using Touches = std::vector<Touch>;

// Animation option bits by the platform's numbering (the ones the screens use).
enum AnimationOptions : unsigned {
  allowUserInteraction = 1u << 1,
  beginFromCurrentState = 1u << 2,
  curveEaseInOut = 0,
  curveEaseIn = 1u << 16,
  curveEaseOut = 2u << 16,
  curveLinear = 3u << 16,
};

// A rectangle of the screen with a backing layer, children and touch handling. Views are always
// held by shared pointers; a superview owns its subviews. All view work happens on the main thread.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(graphics::Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  template <class T = View, class... Args>
  static std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

  // Geometry. The frame is in the superview's coordinates; the bounds are the view's own.
  graphics::Rect frame() const { return frame_; }
  void setFrame(const graphics::Rect& frame);
  graphics::Rect bounds() const { return {boundsOrigin_, frame_.size}; }
  void setBounds(const graphics::Rect& bounds);
  graphics::Point center() const;
  void setCenter(graphics::Point center);

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  // The model alpha; an animation in flight shows presentationAlpha() meanwhile.
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  double presentationAlpha() const;
  const std::optional<graphics::Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<graphics::Color> color);

  Layer& layer() { return layer_; }
  const Layer& layer() const { return layer_; }
  bool clipsToBounds() const { return layer_.masksToBounds; }
  void setClipsToBounds(bool clips) { layer_.masksToBounds = clips; }

  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates) { translatesMask_ = translates; }

  // Hierarchy. Adding a view that has another superview moves it; adding it again to the same
  // superview brings it to the front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  std::shared_ptr<View> superview() const { return superview_.lock(); }
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  bool isDescendant(const View& ancestor) const;
  Window* window() const;

  // Drawing. Views that draw their own content keep the last picture until setNeedsDisplay().
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  virtual bool usesCustomDrawing() const { return false; }
  virtual void draw(DrawContext& context, const graphics::Rect& rect);
  // Content that depends only on the view's properties (images, text), drawn on every render.
  virtual void drawProperties(DrawContext&) const {}

  // Layout.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  virtual void layoutSubviews();
  virtual graphics::Size sizeThatFits(graphics::Size size) const { return size; }
  // The natural size of the content, when the view has one (labels, buttons, image views).
  virtual std::optional<graphics::Size> intrinsicContentSize() const { return std::nullopt; }

  // Constraint anchors (LayoutConstraint.h activates constraints made from them).
  LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::left); }
  LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::right); }
  LayoutAnchor leadingAnchor() { return anchor(LayoutAttribute::leading); }
  LayoutAnchor trailingAnchor() { return anchor(LayoutAttribute::trailing); }
  LayoutAnchor topAnchor() { return anchor(LayoutAttribute::top); }
  LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::bottom); }
  LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::width); }
  LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::height); }
  LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
  LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }

  // Coordinates.
  graphics::Point convertToWindow(graphics::Point point) const;
  graphics::Point convertFromWindow(graphics::Point point) const;
  graphics::Point convert(graphics::Point point, const View* to) const;
  graphics::Rect convert(const graphics::Rect& rect, const View* to) const;

  // Touches. hitTest answers the deepest visible, interactive view under a point of this view's
  // bounds. Unhandled touches go on to the superview, as the responder chain does.
  virtual View* hitTest(graphics::Point point);
  virtual bool pointInside(graphics::Point point) const;
  virtual void touchesBegan(const Touches& touches);
  virtual void touchesMoved(const Touches& touches);
  virtual void touchesEnded(const Touches& touches);
  virtual void touchesCancelled(const Touches& touches);
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // State attached to a view under a caller's key; held strongly as long as the view lives.
  void setAssociatedObject(const void* key, std::shared_ptr<AssociatedObject> value);
  std::shared_ptr<AssociatedObject> associatedObject(const void* key) const;

  // The view controller whose root view this is, if any.
  ViewController* owningController() const { return controller_; }

  // Animates alpha changes made by `animations` on the dispatch clock (Animation.cpp); other
  // properties change at once. With animations switched off the changes apply at once too. The
  // completion runs on the main queue, with false when a later animation replaced this one.
  static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                      std::function<void(bool finished)> completion = {});
  static void animate(double duration, const std::function<void()>& animations,
                      std::function<void(bool finished)> completion = {}) {
    animate(duration, 0, 0, animations, std::move(completion));
  }
  static void setAnimationsEnabled(bool enabled);
  static bool areAnimationsEnabled();

 protected:
  // Called when the bounds size changed (after the subviews were resized by their masks).
  virtual void boundsSizeChanged() {}

 private:
  friend class ViewController;
  friend class LayoutConstraint;
  friend struct ViewAnimations;
  friend class ViewRenderer;

  LayoutAnchor anchor(LayoutAttribute attribute) { return {weak_from_this(), attribute}; }
  void resizeSubviews(graphics::Size oldSize);
  void detach(const View* child);
  void applyConstraintsToSubviews();

  graphics::Rect frame_;
  graphics::Point boundsOrigin_;
  bool hidden_ = false;
  double alpha_ = 1.0;
  std::optional<graphics::Color> backgroundColor_;
  Layer layer_;
  bool userInteractionEnabled_ = true;
  bool exclusiveTouch_ = false;
  std::int64_t tag_ = 0;
  unsigned autoresizingMask_ = autoresizingNone;
  bool translatesMask_ = true;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
  bool needsDisplay_ = true;
  bool needsLayout_ = true;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::map<const void*, std::shared_ptr<AssociatedObject>> associated_;
  ViewController* controller_ = nullptr;

  // The alpha animation in flight, if any (Animation.cpp).
  std::shared_ptr<struct AlphaAnimation> alphaAnimation_;

  // The custom-drawn content kept between redraw requests (pixels at `contentScale_`).
  std::shared_ptr<const graphics::Bitmap> content_;
  double contentScale_ = 0;
};

}  // namespace dobrelant::ui

DOBRELANT_PUBLIC_END

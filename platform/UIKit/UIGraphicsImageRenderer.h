#pragma once
// Drawing into a new bitmap: the renderer makes a context of its size at its format's scale,
// runs the caller's drawing actions in it (as the thread's current context), and returns the
// result as a UIImage of that scale. Renderers may be used on any thread, as on the platform.

#include <functional>
#include <memory>

#include "CoreGraphics/CGContext.h"
#include "CoreGraphics/CGGeometry.h"
#include "Foundation/NSObject.h"

class UIImage;

class UIGraphicsImageRendererFormat : public NSObject {
 public:
  // The main screen's scale, not opaque.
  UIGraphicsImageRendererFormat();
  static std::shared_ptr<UIGraphicsImageRendererFormat> defaultFormat();
  static std::shared_ptr<UIGraphicsImageRendererFormat> preferredFormat() {
    return defaultFormat();
  }

  // Pixels per point. A value that is not a positive finite number is ignored.
  CGFloat scale() const { return scale_; }
  void setScale(CGFloat scale);
  // An opaque bitmap has no alpha and starts black; otherwise it starts transparent.
  bool opaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }

 private:
  CGFloat scale_;
  bool opaque_ = false;
};

class UIGraphicsImageRendererContext {
 public:
  CGContextRef CGContext() const { return context_; }
  const UIGraphicsImageRendererFormat& format() const { return format_; }
  // With the context's current fill colour (set by a colour's setFill).
  void fillRect(CGRect rect) const;
  void strokeRect(CGRect rect) const;
  void clipToRect(CGRect rect) const;
  // What has been drawn so far.
  std::shared_ptr<UIImage> currentImage() const;

 private:
  friend class UIGraphicsImageRenderer;
  UIGraphicsImageRendererContext(CGContextRef context, const UIGraphicsImageRendererFormat& format)
      : context_(context), format_(format) {}
  CGContextRef context_;
  const UIGraphicsImageRendererFormat& format_;
};

class UIGraphicsImageRenderer : public NSObject {
 public:
  using DrawingActions = std::function<void(UIGraphicsImageRendererContext& rendererContext)>;

  // A null format is the default one. The bitmap is the size times the scale, rounded up.
  explicit UIGraphicsImageRenderer(CGSize size,
                                   std::shared_ptr<UIGraphicsImageRendererFormat> format = nullptr);

  CGSize size() const { return size_; }
  const UIGraphicsImageRendererFormat& format() const { return *format_; }

  // Runs the actions and returns what they drew. A size that is not positive and finite, or a
  // bitmap above CGImage::maxSide pixels a side, runs no actions and gives an image without a
  // bitmap (size zero, no data). An exception from the actions propagates after the context is
  // taken down.
  std::shared_ptr<UIImage> imageWithActions(const DrawingActions& actions) const;

 private:
  CGSize size_;
  std::shared_ptr<UIGraphicsImageRendererFormat> format_;
};

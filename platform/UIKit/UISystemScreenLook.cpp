#include "UIKit/UISystemScreenLook.h"

#include "UIKit/NSAttributedString.h"
#include "UIKit/TextLayout.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIGraphics.h"
#include "UIKit/UIView.h"

namespace orvanta::uikit {

namespace {

// Drawn rather than a label: the heading belongs to the system's drawing, not to views an app
// or the simulated user could find by their text.
class Heading : public UIView {
 public:
  Heading(CGRect frame, std::string text) : UIView(frame), text_(std::move(text)) {
    setUserInteractionEnabled(false);
  }
  void drawRect(CGRect) override {
    text::draw(UIGraphicsGetCurrentContext(), NSAttributedString(text_),
               {UIFont::systemFontOfSize(17, UIFontWeightSemibold), UIColor::blackColor(),
                NSTextAlignment::center, 1},
               bounds());
  }

 private:
  std::string text_;
};

}  // namespace

void dressSystemScreen(UIView& view, const std::string& heading) {
  view.setBackgroundColor(UIColor::colorWithRed(242 / 255.0, 242 / 255.0, 247 / 255.0, 1));
  view.addSubview(
      std::make_shared<Heading>(CGRectMake(0, 12, view.bounds().size.width, 24), heading));
}

}  // namespace orvanta::uikit

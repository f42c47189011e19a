/*
 * Builds the verification page from its model, lays it out and turns taps into calls on the scene.
 * The page is wrapped in a full-screen navigation controller; loading creates the views, and each
 * layout pass then asks the model for frames and flows the agreement paragraph into lines. Texts
 * and colours are copied into the views while loading, so the model must be styled before that.
 * The page keeps the check box's state itself but leaves decisions to the scene, which it holds
 * weakly: button and link taps do nothing once the scene is gone.
 */
#include "sdk/NumberAuth/PhoneVerifyViewController.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIBezierPath.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIGraphicsImageRenderer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "sdk/NumberAuth/NumberAuthScene.h"

namespace numberauth {

namespace {

std::shared_ptr<UIColor> sdkBlue() {
  return UIColor::colorWithRed(0.12, 0.45, 0.95, 1);
}

// The check box's two faces: an empty rounded square, and a filled one with a tick.
std::shared_ptr<UIImage> checkBoxImage(CGFloat size, const std::shared_ptr<UIColor>& color,
                                       bool checked) {
  UIGraphicsImageRenderer renderer(CGSizeMake(size, size));
  return renderer.imageWithActions([&](UIGraphicsImageRendererContext&) {
    // The inset of 1 leaves room for the outline, whose 1.5 stroke reaches 0.75 beyond the path
    // and would otherwise be cut at the image's edge.
    const CGRect box = CGRectMake(1, 1, size - 2, size - 2);
    auto outline = UIBezierPath::bezierPathWithRoundedRect(box, size * 0.2);
    color->set();
    if (checked) {
      outline->fill();
      auto tick = UIBezierPath::bezierPath();
      tick->moveToPoint(CGPointMake(size * 0.25, size * 0.52));
      tick->addLineToPoint(CGPointMake(size * 0.43, size * 0.7));
      tick->addLineToPoint(CGPointMake(size * 0.76, size * 0.32));
      // The tick thickens with the box, 1.6 for a size of 16, but stays at 1.5 for sizes below 15.
      tick->setLineWidth(std::max<CGFloat>(1.5, size * 0.1));
      UIColor::whiteColor()->setStroke();
      tick->stroke();
    } else {
      outline->setLineWidth(1.5);
      outline->stroke();
    }
  });
}

std::shared_ptr<UILabel> makeLabel(const std::string& text, std::shared_ptr<UIFont> font,
                                   std::shared_ptr<UIColor> color) {
  auto label = std::make_shared<UILabel>();
  label->setText(text);
  label->setFont(std::move(font));
  label->setTextColor(std::move(color));
  return label;
}

}  // namespace

// The starting check state is read from model_, because the parameter has been moved from by then;
// model_ must therefore be initialised before agreementChecked_.
PhoneVerifyViewController::PhoneVerifyViewController(std::shared_ptr<PhoneVerifyPageModel> model,
                                                     std::weak_ptr<NumberAuthScene> scene)
    : model_(std::move(model)),
      scene_(std::move(scene)),
      agreementChecked_(model_->checkBoxIsChecked()) {}

std::shared_ptr<UIViewController> PhoneVerifyViewController::presentableWithModel(
    std::shared_ptr<PhoneVerifyPageModel> model, std::weak_ptr<NumberAuthScene> scene) {
  // The model is copied here, not moved, since the bar's colour and title are still read from it
  // below.
  auto page = std::make_shared<PhoneVerifyViewController>(model, std::move(scene));
  auto navigation = UINavigationController::initWithRootViewController(page);
  navigation->setModalPresentationStyle(UIModalPresentationStyle::fullScreen);

  auto bar = navigation->navigationBar();
  bar->setBackgroundColor(model->navigationBarColor());
  if (const auto& title = model->navigationTitle()) {
    page->navigationItem()->setTitle(title->string());
    NSAttributedStringAttributes attributes;
    // An empty title has no character at index 0 to take attributes from. For other titles the
    // first character's attributes style the whole bar title, so later changes of style within the
    // string are not carried over.
    if (title->length() > 0) attributes = title->attributesAtIndex(0);
    bar->setTitleTextAttributes(std::move(attributes));
  } else {
    page->navigationItem()->setTitle("本机号码验证");
  }
  // The page's navigation item holds this button, so the action captures the page weakly; a strong
  // capture would let the two keep each other alive.
  auto back = std::make_shared<UIBarButtonItem>(
      "‹ 返回", [weak = std::weak_ptr<PhoneVerifyViewController>(page)] {
        if (auto self = weak.lock()) self->backButtonTapped();
      });
  back->setAccessibilityLabel("返回");
  page->navigationItem()->setLeftBarButtonItem(back);
  navigation->updateNavigationBar();
  return navigation;
}

void PhoneVerifyViewController::viewDidLoad() {
  auto root = view();
  root->setBackgroundColor(model_->backgroundColor());
  const auto& model = *model_;

  logoView_ = std::make_shared<UIView>();
  logoView_->setBackgroundColor(sdkBlue());
  logoView_->layer()->setCornerRadius(12);
  logoView_->setHidden(model.logoIsHidden());
  logoView_->setAccessibilityLabel("标志");
  root->addSubview(logoView_);

  nameLabel_ =
      makeLabel("号码认证服务", UIFont::systemFontOfSize(14), UIColor::colorWithWhite(0.4, 1));
  nameLabel_->setTextAlignment(NSTextAlignment::center);
  nameLabel_->setHidden(model.nameLabel()->isHidden());
  root->addSubview(nameLabel_);

  numberLabel_ = makeLabel(model.maskedNumber(), model.numberFont(), model.numberColor());
  numberLabel_->setTextAlignment(NSTextAlignment::center);
  root->addSubview(numberLabel_);

  sloganLabel_ =
      makeLabel(model.slogan(), UIFont::systemFontOfSize(12), UIColor::colorWithWhite(0.55, 1));
  sloganLabel_->setTextAlignment(NSTextAlignment::center);
  root->addSubview(sloganLabel_);

  oneTapButton_ = UIButton::buttonWithType(UIButtonType::custom);
  if (const auto& text = model.oneTapButtonText()) {
    oneTapButton_->setAttributedTitle(text, UIControlStateNormal);
  } else {
    oneTapButton_->setTitle("本机号码一键登录", UIControlStateNormal);
  }
  const UIControlState imageStates[] = {UIControlStateNormal, UIControlStateDisabled,
                                        UIControlStateHighlighted};
  const auto& images = model.oneTapButtonBackgroundImages();
  // Images pair with states by position. A single image covers only the normal state, and images
  // past the third are ignored.
  for (std::size_t i = 0; i < std::min(images.size(), std::size(imageStates)); ++i)
    oneTapButton_->setBackgroundImage(images[i], imageStates[i]);
  // The blue fill stands in only when the model brings no images.
  if (images.empty()) oneTapButton_->setBackgroundColor(sdkBlue());
  // The label is taken from the title just set, so this must follow the title branch above.
  oneTapButton_->setAccessibilityLabel(oneTapButton_->currentTitle());
  oneTapButton_->addTarget(sharedAs<PhoneVerifyViewController>(),
                           &PhoneVerifyViewController::oneTapButtonTapped,
                           UIControlEventTouchUpInside);
  root->addSubview(oneTapButton_);

  // Without a description the member stays null, which the layout pass checks before placing the
  // button.
  if (const auto& description = model.otherNumberButton()) {
    otherNumberButton_ = UIButton::buttonWithType(UIButtonType::custom);
    for (const auto& [state, title] : description->titles())
      otherNumberButton_->setTitle(title, state);
    // The grey goes in first so that a normal-state colour from the model, applied by the loop
    // below, overwrites it.
    otherNumberButton_->setTitleColor(UIColor::colorWithWhite(0.3, 1), UIControlStateNormal);
    for (const auto& [state, color] : description->titleColors())
      otherNumberButton_->setTitleColor(color, state);
    if (description->titleFont())
      otherNumberButton_->titleLabel()->setFont(description->titleFont());
    otherNumberButton_->setBackgroundColor(description->backgroundColor());
    otherNumberButton_->setAccessibilityLabel(description->titleForState(UIControlStateNormal));
    otherNumberButton_->addTarget(sharedAs<PhoneVerifyViewController>(),
                                  &PhoneVerifyViewController::otherNumberButtonTapped,
                                  UIControlEventTouchUpInside);
    root->addSubview(otherNumberButton_);
  }

  buildAgreement();
}

void PhoneVerifyViewController::buildAgreement() {
  const auto& model = *model_;
  const auto& colors = model.agreementColors();
  // Each colour falls back separately: a list with one entry sets the text and leaves the links
  // blue.
  auto textColor = colors.size() > 0 ? colors[0] : UIColor::colorWithWhite(0.4, 1);
  auto linkColor = colors.size() > 1 ? colors[1] : sdkBlue();

  agreementView_ = std::make_shared<UIView>();
  view()->addSubview(agreementView_);

  const CGFloat side = model.checkBoxWH();
  checkBox_ = UIButton::buttonWithType(UIButtonType::custom);
  // Both faces are drawn once, in the link colour; selecting the button is then enough to switch
  // between them.
  checkBox_->setBackgroundImage(checkBoxImage(side, linkColor, false), UIControlStateNormal);
  checkBox_->setBackgroundImage(checkBoxImage(side, linkColor, true), UIControlStateSelected);
  checkBox_->setSelected(agreementChecked_);
  checkBox_->setHidden(model.checkBoxIsHidden());
  checkBox_->setAccessibilityLabel("同意协议");
  checkBox_->addTarget(sharedAs<PhoneVerifyViewController>(),
                       &PhoneVerifyViewController::checkBoxTapped, UIControlEventTouchUpInside);
  agreementView_->addSubview(checkBox_);

  // Each piece goes into agreementPieces_ as well as the view, because layoutAgreement flows the
  // pieces in the order of that list. Words and links must therefore be added in reading order.
  auto addWords = [&](const std::string& text) {
    auto label = makeLabel(text, model.agreementFont(), textColor);
    agreementPieces_.push_back(label);
    agreementView_->addSubview(label);
  };
  addWords("我已阅读并同意");
  const auto& agreements = model.agreements();
  for (std::size_t i = 0; i < agreements.size(); ++i) {
    // The last separator differs from the earlier ones: names A, B and C read "A、B和C", two names
    // read "A和B", and one name gets no separator.
    if (i > 0) addWords(i + 1 == agreements.size() ? "和" : "、");
    auto link = UIButton::buttonWithType(UIButtonType::custom);
    link->setTitle(agreements[i].name, UIControlStateNormal);
    link->setTitleColor(linkColor, UIControlStateNormal);
    link->titleLabel()->setFont(model.agreementFont());
    link->setAccessibilityLabel(agreements[i].name);
    // The link remembers its index in the model's agreement list rather than a copy of the
    // agreement, so the list's order must match the links. The weak capture keeps the link from
    // owning the page that holds it.
    link->addAction(
        [weak = std::weak_ptr(sharedAs<PhoneVerifyViewController>()), i](const auto&) {
          if (auto self = weak.lock()) self->agreementLinkTapped(i);
        },
        UIControlEventTouchUpInside);
    links_.push_back(link);
    agreementPieces_.push_back(link);
    agreementView_->addSubview(link);
  }
  addWords("并授权获取本机号码");
}

// Can run many times, for instance when the container's size changes, so it only sets frames on
// views that viewDidLoad has already made.
void PhoneVerifyViewController::viewDidLayoutSubviews() {
  const CGSize container = view()->bounds().size;
  const auto layout = model_->layoutInContainer(UIScreen::mainScreen()->bounds().size, container);
  // The logo and the name hang from the number's final frame, so a rule that moves the number
  // moves them too. With the number at 144, the logo spans 56 to 120 and the name 124 to 142.
  logoView_->setFrame(CGRectMake((container.width - 64) / 2, layout.number.origin.y - 88, 64, 64));
  nameLabel_->setFrame(CGRectMake(0, layout.number.origin.y - 20, container.width, 18));
  numberLabel_->setFrame(layout.number);
  sloganLabel_->setFrame(layout.slogan);
  oneTapButton_->setFrame(layout.oneTapButton);
  if (otherNumberButton_) otherNumberButton_->setFrame(layout.otherNumberButton);
  layoutAgreement(layout.agreement);
}

// Works in three passes: measure the pieces and break them into lines, place each line by the
// alignment, then place the check box against the finished paragraph.
void PhoneVerifyViewController::layoutAgreement(CGRect area) {
  agreementView_->setFrame(area);
  const auto& model = *model_;
  const CGFloat side = model.checkBoxWH();
  // A hidden box gives its space back to the text. A visible one of 16 takes 22, leaving 304 of an
  // area 326 wide.
  const CGFloat gap = checkBox_->isHidden() ? 0 : side + 6;
  const CGFloat width = std::max<CGFloat>(area.size.width - gap, 0);

  // The words and links flow as a paragraph, a piece moving to the next line when it would not
  // fit; the lines are then aligned as the model asks.
  struct Line {
    std::vector<std::pair<std::shared_ptr<UIView>, CGSize>> pieces;
    CGFloat width = 0, height = 0;
  };
  // Starting with one empty line keeps back() and front() valid even before a piece is added.
  std::vector<Line> lines(1);
  for (const auto& piece : agreementPieces_) {
    CGSize size;
    if (auto button = std::dynamic_pointer_cast<UIButton>(piece)) {
      // A link is measured through a temporary label holding its title in the agreement font, the
      // same font buildAgreement gave it, so that links and words are sized alike.
      UILabel measure;
      measure.setText(button->currentTitle());
      measure.setFont(model.agreementFont());
      size = measure.sizeThatFits(CGSizeMake(width, 1e6));
    } else {
      size = piece->sizeThatFits(CGSizeMake(width, 1e6));
    }
    // A piece wider than the row is narrowed to the row's width.
    size.width = std::min(size.width, width);
    // The check for an empty line stops a full-width piece from leaving a blank line before it. In
    // a width of 304, pieces of 90 and 120 share a line, and one of 110 would make 320, so it
    // starts the next.
    if (!lines.back().pieces.empty() && lines.back().width + size.width > width)
      lines.emplace_back();
    auto& line = lines.back();
    line.pieces.emplace_back(piece, size);
    line.width += size.width;
    line.height = std::max(line.height, size.height);
  }
  CGFloat y = 0;
  for (const auto& line : lines) {
    // Lines start right of the check box. A line of 210 in a width of 304 with a gap of 22 starts
    // at 69 when centred, at 116 when right-aligned, and at 22 for other alignments.
    CGFloat x = gap;
    if (model.agreementTextAlignment() == NSTextAlignment::center) x += (width - line.width) / 2;
    if (model.agreementTextAlignment() == NSTextAlignment::right) x += width - line.width;
    for (const auto& [piece, size] : line.pieces) {
      // Pieces take the line's full height, not their own, so neighbours of different heights
      // share the same top and bottom.
      piece->setFrame(CGRectMake(x, y, size.width, line.height));
      x += size.width;
    }
    y += line.height + 2;
  }
  const CGFloat firstLine = lines.front().height;
  // Centring uses the paragraph's height or the area's, whichever is smaller. Two lines of 15
  // bring y to 34, so a box of 16 sits at 9 in an area 80 high. Otherwise the box is centred on
  // the first line.
  const CGFloat top = model.checkBoxIsVerticallyCentered()
                          ? (std::min(y, area.size.height) - side) / 2
                          : std::max<CGFloat>((firstLine - side) / 2, 0);
  // A box taller than the text would give a negative top when centred; it is held at 0.
  checkBox_->setFrame(CGRectMake(0, std::max<CGFloat>(top, 0), side, side));
}

// agreementChecked_ is the value that counts; the button's selected state only mirrors it. The
// scene is not told of the change and learns the value with the next one-tap.
void PhoneVerifyViewController::checkBoxTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::checkBoxTapped");
  agreementChecked_ = !agreementChecked_;
  if (checkBox_) checkBox_->setSelected(agreementChecked_);
}

// The tap is passed on even when the agreement is unchecked, with the state as an argument, so
// that the scene can decide what to do.
void PhoneVerifyViewController::oneTapButtonTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::oneTapButtonTapped");
  if (auto scene = scene_.lock()) scene->oneTapTapped(agreementChecked_);
}

void PhoneVerifyViewController::otherNumberButtonTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::otherNumberButtonTapped");
  if (auto scene = scene_.lock()) scene->otherNumberTapped();
}

// The page does not dismiss itself here; it only reports the tap to the scene.
void PhoneVerifyViewController::backButtonTapped() {
  dispatchAssertMainThread("PhoneVerifyViewController::backButtonTapped");
  if (auto scene = scene_.lock()) scene->backTapped();
}

void PhoneVerifyViewController::agreementLinkTapped(std::size_t index) {
  dispatchAssertMainThread("PhoneVerifyViewController::agreementLinkTapped");
  const auto& agreements = model_->agreements();
  // The index was captured when the link was built, so it is checked against the list before use.
  if (index >= agreements.size()) return;
  if (auto scene = scene_.lock()) scene->agreementTapped(agreements[index]);
}

}  // namespace numberauth

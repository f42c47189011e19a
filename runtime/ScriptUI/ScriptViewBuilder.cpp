/*
 * Turns a script's tree of nodes into UIKit views in one recursive pass. The entry point starts a
 * Builder at the root; build checks a node, hands it to the maker for its type, then applies the
 * settings that all types share, and containers call back into build for their children. The node
 * count, the text fields by id and the list of network pictures gather in the Builder along the
 * way, and finish moves the result out, so a Builder serves one tree. A fault in the tree ends the
 * pass with an exception, before the caller receives any view.
 */
#include "ScriptUI/ScriptViewBuilder.h"

#include <cmath>

#include "ScriptUI/ScriptImageSource.h"
#include "ScriptUI/ScriptScrollView.h"
#include "ScriptUI/ScriptTextField.h"
#include "ScriptUI/ScriptZoomView.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIStackView.h"

namespace orvanta {

namespace {

constexpr double kMaximumFontSize = 1000;
constexpr double kMaximumFlex = 10000;
constexpr CGFloat kFilledCornerRadius = 10;

// A view together with the layout wishes its parent must apply. They travel side by side because
// size, flex and margin are set on the parent stack, which the maker of the view does not know.
struct Built {
  std::shared_ptr<UIView> view;
  UIStackViewArrangement arrangement;
};

UIFontWeight weightOf(const ScriptTreeNode& node) {
  // oneOf gives the word's position in the list, so the cases must keep the list's order:
  // "semibold" is 2. An absent weight counts as 0, regular.
  switch (node.oneOf("weight", {"regular", "medium", "semibold", "bold"}).value_or(0)) {
    case 1:
      return UIFontWeightMedium;
    case 2:
      return UIFontWeightSemibold;
    case 3:
      return UIFontWeightBold;
    default:
      return UIFontWeightRegular;
  }
}

// In a script, `shown && {...}` yields false when `shown` is false, so a conditional child simply
// adds no view. Skipped children never reach build and do not count towards the node limit.
bool skipped(const ScriptValue& child) {
  return child.isNull() || child.is<bool>();
}

class Builder {
 public:
  Builder(const ScriptHandlerSink& handlers, const std::filesystem::path& container,
          const std::string& what)
      : handlers_(handlers), container_(container), what_(what) {}

  Built build(const ScriptValue& value, const std::string& path, int depth) {
    // Counted before the node is looked at, over the whole tree and with the root included: node
    // 10000 passes and the next one throws.
    if (++count_ > kMaxScriptNodes)
      throw ScriptViewTreeError(what_ + ": the tree has more than " +
                                std::to_string(kMaxScriptNodes) + " nodes");
    const ScriptTreeNode node(value, path, what_);
    // The root has depth 0, so depth 30 is still accepted and 31 fails. Checked before the
    // children are visited, which also bounds the recursion of build.
    if (depth > kMaxScriptDepth)
      node.fail("is nested deeper than " + std::to_string(kMaxScriptDepth) + " levels");
    Built built;
    if (node.type() == "stack") {
      built.view = stack(node, depth);
    } else if (node.type() == "scroll") {
      built.view = scroll(node, depth);
      // A scroll takes the room left over unless the node says otherwise; a height or a flex given
      // below replaces this.
      built.arrangement.flex = 1;
    } else if (node.type() == "text") {
      built.view = text(node);
    } else if (node.type() == "image") {
      built = image(node);
    } else if (node.type() == "button") {
      built.view = button(node);
    } else if (node.type() == "input") {
      built.view = input(node);
    } else {
      node.fail("has an unknown type; a node is a stack, scroll, text, image, button or input");
    }
    if (const auto label = node.string("label")) built.view->setAccessibilityLabel(*label);
    if (const auto id = node.string("id")) {
      built.view->setAccessibilityIdentifier(*id);
      // Only an input yields a text field here. With a duplicate id emplace keeps the first field,
      // while both views still carry the identifier.
      if (auto field = std::dynamic_pointer_cast<UITextField>(built.view))
        views_.fields.emplace(*id, field);
    }
    if (const auto width = node.length("width")) built.arrangement.width = *width;
    if (const auto height = node.length("height")) {
      built.arrangement.height = *height;
      // A fixed height cancels the scroll's default share of the free room, which would otherwise
      // compete with it.
      if (node.type() == "scroll") built.arrangement.flex = 0;
    }
    // Read after the defaults so that a flex in the tree wins: a scroll with height 200 and flex 2
    // ends with both, not with flex 0.
    if (const auto flex = node.number("flex", 0, kMaximumFlex)) built.arrangement.flex = *flex;
    if (const auto margin = node.insets("margin")) built.arrangement.margin = *margin;
    return built;
  }

  // Moves the collected views out, so it must come after build has returned and be called once.
  ScriptViews finish(std::shared_ptr<UIView> root) {
    views_.root = std::move(root);
    return std::move(views_);
  }

 private:
  void addChildren(const ScriptTreeNode& node, UIStackView& stack, int depth) {
    const auto* children = node.find("children");
    if (!children) return;
    if (!children->is<ScriptArray>()) node.fail("children must be an array");
    const auto& list = children->as<ScriptArray>();
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (skipped(list[i])) continue;
      // The path uses the position in the script's own array, skipped entries included: in [null,
      // text] under the root the text is "tree.children[1]". That way an error names the place the
      // script's author sees.
      Built child = build(list[i], node.path() + ".children[" + std::to_string(i) + "]", depth + 1);
      stack.addArrangedSubview(child.view);
      stack.setArrangement(child.view, child.arrangement);
    }
  }

  std::shared_ptr<UIView> stack(const ScriptTreeNode& node, int depth) {
    node.allowOnly({"children", "direction", "align", "justify", "spacing", "padding", "background",
                    "cornerRadius", "borderWidth", "borderColor"});
    auto view = std::make_shared<UIStackView>();
    view->setAxis(node.oneOf("direction", {"column", "row"}).value_or(0) == 1
                      ? UILayoutConstraintAxis::horizontal
                      : UILayoutConstraintAxis::vertical);
    // Serves both align and justify. The order matches the align words, so index 0 is stretch and
    // 1 to 3 are start, center and end.
    static constexpr UIStackViewAlignment alignments[] = {
        UIStackViewAlignment::fill, UIStackViewAlignment::leading, UIStackViewAlignment::center,
        UIStackViewAlignment::trailing};
    view->setAlignment(
        alignments[node.oneOf("align", {"stretch", "start", "center", "end"}).value_or(0)]);
    const auto justify = node.oneOf("justify", {"start", "center", "end", "space-between"});
    // justify has no "stretch", so its words sit one place lower than in the table: "center" is 1
    // and takes entry 2. "space-between" must be caught first, since 3 + 1 would index past the
    // end. Without a justify the stack keeps its own defaults.
    if (justify == 3u)
      view->setDistribution(UIStackViewDistribution::equalSpacing);
    else if (justify)
      view->setSlackAlignment(alignments[*justify + 1]);
    view->setSpacing(node.length("spacing").value_or(0));
    view->setLayoutMargins(node.insets("padding").value_or(UIEdgeInsetsZero));
    // With this flag off a stack view ignores its layout margins when placing children, and the
    // padding would have no effect.
    view->setLayoutMarginsRelativeArrangement(true);
    if (auto background = node.color("background")) view->setBackgroundColor(background);
    if (const auto radius = node.length("cornerRadius"); radius && *radius > 0) {
      view->layer()->setCornerRadius(*radius);
      // A corner radius alone rounds only the layer's own background and border; clipping is what
      // cuts the children to the same shape.
      view->setClipsToBounds(true);
    }
    if (const auto width = node.length("borderWidth")) view->layer()->setBorderWidth(*width);
    if (auto color = node.color("borderColor")) view->layer()->setBorderColor(color);
    addChildren(node, *view, depth);
    return view;
  }

  std::shared_ptr<UIView> scroll(const ScriptTreeNode& node, int depth) {
    node.allowOnly({"children", "padding", "spacing", "background"});
    auto view = std::make_shared<ScriptScrollView>();
    // The children go into the content stack, not into the scroll view itself. Spacing and padding
    // therefore belong to the content and move with it, while the background stays on the scroll
    // view.
    view->addSubview(view->content());
    const auto& content = view->content();
    content->setSpacing(node.length("spacing").value_or(0));
    content->setLayoutMargins(node.insets("padding").value_or(UIEdgeInsetsZero));
    content->setLayoutMarginsRelativeArrangement(true);
    if (auto background = node.color("background")) view->setBackgroundColor(background);
    addChildren(node, *content, depth);
    return view;
  }

  std::shared_ptr<UIView> text(const ScriptTreeNode& node) {
    node.allowOnly({"text", "size", "weight", "color"});
    const auto text = node.string("text");
    if (!text) node.fail("needs a text");
    auto label = std::make_shared<UILabel>();
    // Zero means no limit, so a long text wraps instead of being cut after one line.
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(
        node.number("size", 1, kMaximumFontSize).value_or(UIFont::systemFontSize()),
        weightOf(node)));
    if (auto color = node.color("color")) label->setTextColor(color);
    label->setText(*text);
    return label;
  }

  // Returns a Built rather than a bare view because an image's arrangement can come from the
  // picture's own size.
  Built image(const ScriptTreeNode& node) {
    node.allowOnly({"uri", "cornerRadius", "maxZoom", "resizeMode", "background"});
    const auto width = node.length("width");
    const auto height = node.length("height");
    const auto radius = node.length("cornerRadius");
    const auto maxZoom = node.number("maxZoom", 1, 100);
    static constexpr UIViewContentMode modes[] = {UIViewContentMode::scaleAspectFill,
                                                  UIViewContentMode::scaleAspectFit,
                                                  UIViewContentMode::scaleToFill};
    // Without a resizeMode the index is 1, so the whole picture shows undistorted.
    const auto mode = modes[node.oneOf("resizeMode", {"cover", "contain", "stretch"}).value_or(1)];
    const auto uri = node.string("uri");
    const bool remote = uri && isRemoteImageURI(*uri);
    // A network picture comes later; until then the node keeps its size and background.
    auto picture = remote ? nullptr : loadScriptImage(node, container_);
    const CGSize natural = picture ? picture->size() : CGSizeZero;
    // For a 400 by 200 picture with only width 100 given, the height becomes 100 * 200 / 400 = 50.
    // A picture not loaded yet has size zero, and the tests below then give 0 for the other side
    // instead of dividing by zero.
    CGSize size = natural;
    // One side given: the other follows the picture's aspect.
    if (width && height)
      size = {*width, *height};
    else if (width)
      size = {*width, natural.width > 0 ? *width * natural.height / natural.width : 0};
    else if (height)
      size = {natural.height > 0 ? *height * natural.width / natural.height : 0, *height};
    auto imageView = std::make_shared<UIImageView>();
    // The picture is moved away here, so its size has to be read before this point.
    imageView->setImage(std::move(picture));
    imageView->setContentMode(mode);
    if (auto background = node.color("background")) imageView->setBackgroundColor(background);
    // Records the image view itself, not the zoom view that may wrap it below, so the entry points
    // at the view that shows the picture.
    if (remote) views_.remoteImages.push_back({imageView, *uri, node.path()});
    std::shared_ptr<UIView> view = imageView;
    // Aspect fill draws past the view's edges wherever the shapes differ, so the overflow has to
    // be clipped.
    if (mode == UIViewContentMode::scaleAspectFill) imageView->setClipsToBounds(true);
    if (maxZoom && *maxZoom > 1) view = ScriptZoomView::make(imageView, *maxZoom);
    // Applied to the outermost view: with zooming, the rounded frame stays put while the picture
    // moves inside it.
    if (radius && *radius > 0) {
      view->layer()->setCornerRadius(*radius);
      view->setClipsToBounds(true);
    }
    Built built{view, {}};
    // A network picture without a size given takes the one it arrives with.
    if (!remote || width) built.arrangement.width = size.width;
    // A network picture with only width 100 has a computed size of 100 by 0. The height is left
    // unset here, as that 0 would otherwise be taken as a real height.
    if (!remote || height) built.arrangement.height = size.height;
    return built;
  }

  std::shared_ptr<UIView> button(const ScriptTreeNode& node) {
    node.allowOnly({"title", "onPress", "disabled", "style"});
    const auto title = node.string("title");
    if (!title || title->empty()) node.fail("needs a title");
    const bool filled = node.oneOf("style", {"plain", "filled"}).value_or(0) == 1;
    const bool enabled = !node.boolean("disabled").value_or(false);
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setTitle(*title, UIControlStateNormal);
    button->setEnabled(enabled);
    if (filled) {
      // The background is chosen once, from the state at build time, while the title has a colour
      // for each state and follows the control.
      button->setBackgroundColor(enabled ? button->tintColor() : UIColor::colorWithWhite(0.88, 1));
      button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
      button->setTitleColor(UIColor::colorWithWhite(0.6, 1), UIControlStateDisabled);
      button->layer()->setCornerRadius(kFilledCornerRadius);
    }
    if (const auto id = node.handler("onPress")) {
      // The sink is copied into the action because the button outlives the Builder, whose member
      // is only a reference. A button has no text to pass on, hence nullopt.
      button->addAction(
          [handlers = handlers_, id = *id](const std::shared_ptr<UIControl>&) {
            if (handlers) handlers(id, std::nullopt);
          },
          UIControlEventTouchUpInside);
    }
    return button;
  }

  std::shared_ptr<UIView> input(const ScriptTreeNode& node) {
    node.allowOnly({"value", "placeholder", "secure", "keyboard", "returnKey", "maxLength",
                    "onChangeText", "onSubmit"});
    const auto maxLength = node.number("maxLength", 0, kMaxScriptValueBytes);
    // Numbers arrive as doubles, so 2.5 has to be refused here; the cast below would silently cut
    // it to 2. Zero is a permitted limit.
    if (maxLength && std::floor(*maxLength) != *maxLength)
      node.fail("maxLength must be a whole number");
    auto field = ScriptTextField::make(
        maxLength ? std::optional<std::size_t>(static_cast<std::size_t>(*maxLength))
                  : std::nullopt);
    field->setText(node.string("value").value_or(""));
    field->setPlaceholder(node.string("placeholder").value_or(""));
    field->setSecureTextEntry(node.boolean("secure").value_or(false));
    static constexpr UIKeyboardType keyboards[] = {
        UIKeyboardType::default_, UIKeyboardType::numberPad, UIKeyboardType::phonePad,
        UIKeyboardType::emailAddress};
    field->setKeyboardType(
        keyboards[node.oneOf("keyboard", {"default", "number", "phone", "email"}).value_or(0)]);
    static constexpr UIReturnKeyType returns[] = {UIReturnKeyType::done, UIReturnKeyType::next,
                                                  UIReturnKeyType::send};
    // Unlike the keyboard, an absent returnKey sets nothing, and the field keeps the type it was
    // made with.
    if (const auto key = node.oneOf("returnKey", {"done", "next", "send"}))
      field->setReturnKeyType(returns[*key]);
    // The field owns its actions, so an action holding the field strongly would form a cycle and
    // neither would be freed.
    const std::weak_ptr<UITextField> weak = field;
    if (const auto id = node.handler("onChangeText")) {
      field->addAction(
          [handlers = handlers_, id = *id, weak](const std::shared_ptr<UIControl>&) {
            if (auto f = weak.lock(); f && handlers) handlers(id, f->text());
          },
          UIControlEventEditingChanged);
    }
    const auto submit = node.handler("onSubmit");
    // Added even without an onSubmit, because this action is also what puts the keyboard away on
    // Done. With "next" or "send" it leaves the focus where it is.
    field->addAction(
        [handlers = handlers_, submit, weak](const std::shared_ptr<UIControl>&) {
          auto f = weak.lock();
          if (!f) return;
          // Read before the handler runs: the script may render a new screen meanwhile.
          const std::string text = f->text();
          if (f->returnKeyType() == UIReturnKeyType::done) f->resignFirstResponder();
          if (submit && handlers) handlers(*submit, text);
        },
        UIControlEventEditingDidEndOnExit);
    return field;
  }

  // These three are references to the caller's objects, which must stay alive until the build is
  // done.
  const ScriptHandlerSink& handlers_;
  const std::filesystem::path& container_;
  const std::string& what_;
  std::size_t count_ = 0;
  ScriptViews views_;
};

}  // namespace

ScriptViews makeScriptViews(const ScriptValue& tree, const ScriptHandlerSink& handlers,
                            const std::filesystem::path& container, const std::string& what) {
  Builder builder(handlers, container, what);
  Built root = builder.build(tree, "tree", 0);
  // Width, height and margin take effect only through a parent stack, so a root stack that has
  // none of them can stand alone. Anything else, such as a text or a stack with a margin, gets the
  // wrapping column below to apply its arrangement.
  if (std::dynamic_pointer_cast<UIStackView>(root.view) && root.arrangement.width == std::nullopt &&
      root.arrangement.height == std::nullopt && root.arrangement.margin == UIEdgeInsetsZero)
    return builder.finish(std::move(root.view));
  // Any node may be the root; it stacks from the top as a column's only child would.
  auto stack = std::make_shared<UIStackView>();
  stack->setAxis(UILayoutConstraintAxis::vertical);
  stack->addArrangedSubview(root.view);
  stack->setArrangement(root.view, root.arrangement);
  return builder.finish(std::move(stack));
}

}  // namespace orvanta

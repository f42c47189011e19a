/*
 * Builds a tree of UIKit views from a script's description of it. Builder wraps each dictionary in
 * a Node, chooses the view by the node's type and recurses into a stack's children, extending a
 * path such as tree.children[2] on the way. Node checks each field as it is read and throws a
 * ScriptViewTreeError that names that path, so the first bad field ends the build and no views are
 * returned. Pictures come from a data: URL or from a file inside the app's container. Button
 * presses travel back as handler ids through the press sink. The result is a ScriptStackView
 * whatever the root node was.
 */
#include "ScriptHost/ScriptViewTree.h"

#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/FileConfinement.h"
#include "Foundation/NSDataBase64.h"
#include "Foundation/NSURL.h"
#include "Foundation/RegularFileOpen.h"
#include "ScriptHost/ScriptStackView.h"
#include "UIKit/CALayer.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIColor.h"
#include "UIKit/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"

namespace orvanta {

namespace {

// Beyond any screen, and far below what would overflow the geometry.
constexpr double kMaximumLength = 10000;
constexpr double kMaximumFontSize = 1000;
// An image file larger than this is not something to decode on the main thread.
constexpr std::uintmax_t kMaximumImageBytes = 32u << 20;

// A checked reader over one node's dictionary. It borrows the dictionary, so the ScriptValue must
// outlive it. A field that is absent or null comes back empty, and one of the wrong kind throws.
class Node {
 public:
  Node(const ScriptValue& value, std::string path) : path_(std::move(path)) {
    if (!value.is<ScriptDictionary>()) fail("is not a node object");
    // Set before the first lookup, because string() goes through find(), which dereferences it.
    dictionary_ = &value.as<ScriptDictionary>();
    const auto type = string("type");
    if (!type) fail("needs a type");
    type_ = *type;
  }

  const std::string& type() const { return type_; }
  const std::string& path() const { return path_; }

  // Being noreturn, this lets callers test an optional, call fail and dereference it on the next
  // line without an else. A message reads like "host.ui.render: tree.children[0] needs a type".
  [[noreturn]] void fail(const std::string& what) const {
    throw ScriptViewTreeError("host.ui.render: " + path_ + " " + what);
  }

  // Looks at keys, not values, so an unknown key is refused even when it holds null. `type` and
  // `label` pass for each kind of node, as build handles both itself.
  void allowOnly(std::initializer_list<const char*> keys) const {
    for (const auto& [key, value] : *dictionary_) {
      bool known = key == "type" || key == "label";
      for (const char* k : keys) known = known || key == k;
      if (!known) fail("has \"" + key + "\", which a " + type_ + " node does not take");
    }
  }

  // Null counts as absent, so a script can pass null for an optional field and get its default.
  const ScriptValue* find(const char* key) const {
    const auto it = dictionary_->find(key);
    return it == dictionary_->end() || it->second.isNull() ? nullptr : &it->second;
  }

  // An empty string is a value here, not an absence; callers that need some text test for that
  // themselves.
  std::optional<std::string> string(const char* key) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    if (!value->is<std::string>()) fail(std::string(key) + " must be a string");
    return value->as<std::string>();
  }

  // The bounds are inclusive. Numbers are accepted as integers or doubles, and both are compared
  // as doubles.
  std::optional<double> number(const char* key, double minimum, double maximum) const {
    const auto* value = find(key);
    if (!value) return std::nullopt;
    double n = 0;
    if (value->is<std::int64_t>())
      n = static_cast<double>(value->as<std::int64_t>());
    else if (value->is<double>())
      n = value->as<double>();
    else
      fail(std::string(key) + " must be a number");
    // NaN is false in both comparisons and would slip through them, so finiteness is tested first.
    if (!std::isfinite(n) || n < minimum || n > maximum)
      fail(std::string(key) + " must be a number from " + format(minimum) + " to " +
           format(maximum));
    return n;
  }

  std::shared_ptr<UIColor> color(const char* key) const {
    const auto text = string(key);
    if (!text) return nullptr;
    unsigned rgb = 0;
    // The length is checked first, so the loop can index positions 1 to 6. "#FF8000" gives
    // 0xFF8000, split into red 255, green 128 and blue 0, or about 1, 0.502 and 0, with alpha
    // fixed at 1.
    bool ok = text->size() == 7 && (*text)[0] == '#';
    for (std::size_t i = 1; ok && i < 7; ++i) {
      const char c = (*text)[i];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      // A bad digit ends the loop through `ok`. The -1 still goes into rgb, but rgb is not used
      // after a failure.
      ok = digit >= 0;
      rgb = rgb * 16 + static_cast<unsigned>(digit);
    }
    if (!ok) fail(std::string(key) + " must be a colour \"#RRGGBB\"");
    return UIColor::colorWithRed(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                                 (rgb & 0xff) / 255.0, 1);
  }

 private:
  static std::string format(double n) {
    // std::to_string writes six decimals. "10000.000000" loses its trailing zeros down to the
    // point, then the point itself, leaving "10000"; the point is what stops the erasing before
    // the zeros of the whole part.
    std::string text = std::to_string(n);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }

  const ScriptDictionary* dictionary_ = nullptr;
  std::string path_;
  std::string type_;
};

std::vector<std::uint8_t> readImageFile(const Node& node, const std::string& uri,
                                        const std::filesystem::path& container) {
  const auto url = NSURL::URLWithString(uri);
  if (!url || !url->isFileURL()) node.fail("uri must be a data: URL or a file: URL");
  const FileConfinement confinement({container});
  const auto resolution = confinement.resolve(url->path());
  // Confinement is judged before existence, so a path outside the container gives the same message
  // whether or not a file is there.
  if (resolution.status != FileConfinement::Status::inside)
    node.fail("uri names a file outside the app's data container");
  if (!resolution.exists) node.fail("uri names no file");
  // On the main thread: a pipe put in the file's place must not hold it.
  const auto opening = openRegularFileForReading(resolution.path);
  if (opening.status != RegularFileOpening::Status::opened) node.fail("uri names no file");
  // The size comes from the file just opened, not from a second look at the path, and it is
  // checked before it is used to reserve memory.
  if (static_cast<std::uintmax_t>(opening.info.st_size) > kMaximumImageBytes)
    node.fail("uri names a file larger than 32 MiB");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(opening.info.st_size));
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(opening.file.get(), buffer, sizeof buffer);
    // A signal can interrupt the read before it delivers anything. That is not an error, so the
    // read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) node.fail("uri names a file that cannot be read");
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    // The file may grow after its size was taken, so the running total is held to the same limit.
    // The vector passes it by at most one 64 KiB buffer before this stops it.
    if (bytes.size() > kMaximumImageBytes) node.fail("uri names a file larger than 32 MiB");
  }
  return bytes;
}

std::shared_ptr<UIImage> loadImage(const Node& node, const std::filesystem::path& container) {
  const auto uri = node.string("uri");
  if (!uri) node.fail("needs a uri");
  std::vector<std::uint8_t> bytes;
  if (uri->starts_with("data:")) {
    const auto comma = uri->find(',');
    // Without a comma the header is empty and the test below refuses it.
    // "data:image/png;base64,AAAA" splits into the header "data:image/png;base64" and the payload
    // "AAAA". The header must match exactly, so extra parameters or other capitals are refused.
    const std::string header = uri->substr(0, comma == std::string::npos ? 0 : comma);
    if (comma == std::string::npos ||
        (header != "data:image/png;base64" && header != "data:image/jpeg;base64"))
      node.fail("uri must be a data:image/png;base64 or data:image/jpeg;base64 URL");
    auto decoded = NSDataFromBase64EncodedString(uri->substr(comma + 1));
    if (!decoded) node.fail("uri holds Base64 that is not valid");
    bytes = std::move(*decoded);
  } else {
    bytes = readImageFile(node, *uri, container);
  }
  // The decoder is given the bytes alone, so the type named in a data: header is not passed on to
  // it.
  auto image = UIImage::imageWithData(bytes);
  if (!image) node.fail("uri holds no PNG or JPEG picture that can be decoded");
  return image;
}

UIFontWeight weightOf(const Node& node) {
  // A missing weight means regular, while an unknown one is an error rather than a fallback. The
  // names are matched with their case.
  const auto weight = node.string("weight").value_or("regular");
  if (weight == "regular") return UIFontWeightRegular;
  if (weight == "medium") return UIFontWeightMedium;
  if (weight == "semibold") return UIFontWeightSemibold;
  if (weight == "bold") return UIFontWeightBold;
  node.fail("weight must be \"regular\", \"medium\", \"semibold\" or \"bold\"");
}

// An image a person can pinch and drag: a scroll view that zooms the picture it holds.
class ScriptZoomView : public UIScrollView, public UIScrollViewDelegate {
 public:
  // The caller adds the picture as the subview, which needs the view made already.
  explicit ScriptZoomView(std::shared_ptr<UIImageView> picture) : picture_(std::move(picture)) {
    // With bouncing off, a drag stops at the picture's edge and a pinch stops at the zoom limits.
    // Clipping keeps the enlarged picture inside the view.
    setBounces(false);
    setBouncesZoom(false);
    setClipsToBounds(true);
  }
  std::shared_ptr<UIView> viewForZoomingInScrollView(
      const std::shared_ptr<UIScrollView>&) override {
    // The scroll view applies its zoom to the view returned here; without one, pinching would do
    // nothing.
    return picture_;
  }
  // The picture fills the view at the lowest zoom.
  void layoutSubviews() override {
    UIScrollView::layoutSubviews();
    // Layout also runs while the view scrolls, so the frame is set only when the size has changed.
    // While zoomed in, the picture is left alone, since a new frame would upset the scale applied
    // to it.
    if (zoomScale() == minimumZoomScale() && bounds().size != picture_->bounds().size) {
      picture_->setFrame({{0, 0}, bounds().size});
      setContentSize(bounds().size);
    }
  }

 private:
  std::shared_ptr<UIImageView> picture_;
};

struct Built {
  std::shared_ptr<UIView> view;
  // Empty for stacks, texts and buttons. It travels with the view to addItem, so the enclosing
  // stack gets an image's requested size.
  std::optional<CGSize> size;  // images keep the size they were given
};

// Holds references to the sink and the container path, so both must outlive it. makeScriptViews
// uses it within a single call.
class Builder {
 public:
  Builder(const ScriptPressSink& press, const std::filesystem::path& container)
      : press_(press), container_(container) {}

  Built build(const ScriptValue& value, const std::string& path) {
    const Node node(value, path);
    Built built;
    if (node.type() == "stack") {
      built.view = stack(node);
    } else if (node.type() == "text") {
      built.view = text(node);
    } else if (node.type() == "image") {
      built = image(node);
    } else if (node.type() == "button") {
      built.view = button(node);
    } else {
      node.fail("has an unknown type; a node is a stack, text, image or button");
    }
    // Applied after the type is handled, so it works for each kind of node. For an image that
    // zooms, the label goes on the scroll view and not on the picture inside.
    if (const auto label = node.string("label")) built.view->setAccessibilityLabel(*label);
    return built;
  }

 private:
  std::shared_ptr<UIView> stack(const Node& node) {
    // Keys are checked before any view is made, so a misspelt field is reported instead of being
    // ignored.
    node.allowOnly({"children", "padding", "spacing", "background"});
    auto view =
        std::make_shared<ScriptStackView>(node.number("padding", 0, kMaximumLength).value_or(0),
                                          node.number("spacing", 0, kMaximumLength).value_or(0));
    if (auto background = node.color("background")) view->setBackgroundColor(background);
    if (const auto* children = node.find("children")) {
      if (!children->is<ScriptArray>()) node.fail("children must be an array");
      const auto& list = children->as<ScriptArray>();
      for (std::size_t i = 0; i < list.size(); ++i) {
        // An element that is null or not a dictionary fails in Node's constructor, under its own
        // path, for example tree.children[0].children[2].
        Built child = build(list[i], node.path() + ".children[" + std::to_string(i) + "]");
        view->addItem(std::move(child.view), child.size);
      }
    }
    return view;
  }

  std::shared_ptr<UIView> text(const Node& node) {
    node.allowOnly({"text", "size", "weight", "color"});
    const auto text = node.string("text");
    // An empty text is accepted, unlike an empty button title.
    if (!text) node.fail("needs a text");
    auto label = std::make_shared<UILabel>();
    // Zero means no limit in UIKit, so a long text wraps instead of being cut to one line.
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(
        node.number("size", 1, kMaximumFontSize).value_or(UIFont::systemFontSize()),
        weightOf(node)));
    if (auto color = node.color("color")) label->setTextColor(color);
    label->setText(*text);
    return label;
  }

  Built image(const Node& node) {
    node.allowOnly({"uri", "width", "height", "cornerRadius", "maxZoom"});
    const auto width = node.number("width", 0, kMaximumLength);
    const auto height = node.number("height", 0, kMaximumLength);
    const auto radius = node.number("cornerRadius", 0, kMaximumLength);
    const auto maxZoom = node.number("maxZoom", 1, 100);
    // The numbers are read first, so a bad one is reported without the cost of reading and
    // decoding the picture.
    auto picture = loadImage(node, container_);
    const CGSize natural = picture->size();
    // With neither side given, the picture's own size stands. A 400 by 200 picture with width 100
    // gets height 100 * 200 / 400 = 50. The tests for a natural side above 0 avoid a division by
    // zero and give 0 instead.
    CGSize size = natural;
    // One side given: the other follows the picture's aspect.
    if (width && height)
      size = {*width, *height};
    else if (width)
      size = {*width, natural.width > 0 ? *width * natural.height / natural.width : 0};
    else if (height)
      size = {natural.height > 0 ? *height * natural.width / natural.height : 0, *height};
    auto imageView = std::make_shared<UIImageView>();
    imageView->setImage(std::move(picture));
    // When both sides are given they may not match the picture's aspect; this fits the whole
    // picture inside without stretching it.
    imageView->setContentMode(UIViewContentMode::scaleAspectFit);
    std::shared_ptr<UIView> view = imageView;
    // A maxZoom of 1 leaves nothing to zoom, so the plain image view is used as if the field were
    // absent.
    if (maxZoom && *maxZoom > 1) {
      auto zoom = std::make_shared<ScriptZoomView>(imageView);
      zoom->addSubview(imageView);
      zoom->setDelegate(zoom);  // held weakly: no cycle
      zoom->setMaximumZoomScale(*maxZoom);
      view = zoom;
    }
    // Rounds the outer view. With zooming that is the scroll view, so the corners keep their shape
    // while the picture grows beneath them. The radius needs clipping to cut the contents.
    if (radius && *radius > 0) {
      view->layer()->setCornerRadius(*radius);
      view->setClipsToBounds(true);
    }
    return {view, size};
  }

  std::shared_ptr<UIView> button(const Node& node) {
    node.allowOnly({"title", "onPress"});
    const auto title = node.string("title");
    if (!title || title->empty()) node.fail("needs a title");
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setTitle(*title, UIControlStateNormal);
    // Without onPress, or with null, the button is still made but has no action.
    if (node.find("onPress")) {
      // The script put its handler's id here; numbers arrive as doubles.
      const auto id = node.number("onPress", 1, 9007199254740991.0);
      // The upper bound is 2^53 - 1, up to which doubles hold each whole number exactly, so the
      // cast to an integer below loses nothing. An id such as 3.5 is refused.
      if (!id || std::floor(*id) != *id) node.fail("onPress must be a function");
      button->addAction(
          [press = press_, id = static_cast<std::int64_t>(*id)](const std::shared_ptr<UIControl>&) {
            if (press) press(id);
          },
          UIControlEventTouchUpInside);
    }
    return button;
  }

  const ScriptPressSink& press_;
  const std::filesystem::path& container_;
};

}  // namespace

std::shared_ptr<UIView> makeScriptViews(const ScriptValue& tree, const ScriptPressSink& press,
                                        const std::filesystem::path& container) {
  Builder builder(press, container);
  Built root = builder.build(tree, "tree");
  // A root that is already a stack is returned as it is, which avoids a second stack around it.
  if (std::dynamic_pointer_cast<ScriptStackView>(root.view)) return root.view;
  // Any node may be the root; it stacks from the top as a stack's only child would.
  auto stack = std::make_shared<ScriptStackView>(0, 0);
  // The wrapper has no padding or spacing, so it adds no space of its own, and the size is passed
  // on so an image root keeps its dimensions.
  stack->addItem(std::move(root.view), root.size);
  return stack;
}

}  // namespace orvanta

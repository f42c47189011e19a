/*
 * Carries out the script's render, push and pop requests on a navigation stack of script screens.
 * A request is checked, and its whole view tree built, before any screen changes, so a
 * ScriptViewTreeError leaves the stack as it was and comes back in the outcome. After the change
 * the bar is settled and the layout run at once, and only then do the network pictures start
 * loading.
 */
#include "ScriptUI/ScriptRootViewController.h"

#include "Dispatch/Dispatch.h"
#include "ScriptUI/ScriptScreenViewController.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

namespace {

// A value of another type counts as absent, so a title that is a number is ignored, not refused.
// The pointer leads into the request and is good only as long as the request lives.
const std::string* stringAt(const ScriptDictionary& request, const char* key) {
  const auto it = request.find(key);
  return it != request.end() && it->second.is<std::string>() ? &it->second.as<std::string>()
                                                             : nullptr;
}

// The focused field of a screen, so that the same field of the next tree takes the focus over.
struct Focus {
  std::string id;
  std::size_t caret = 0;
};

// Copies the id and caret out, because the field itself goes when the tree is replaced.
std::optional<Focus> focusOf(const ScriptScreenViewController& screen) {
  for (const auto& [id, field] : screen.content().fields)
    if (field->isFirstResponder()) return Focus{id, field->caretOffset()};
  return std::nullopt;
}

// Does nothing if the new tree has no field with that id or the field declines the focus.
void restore(const std::optional<Focus>& focus, const ScriptScreenViewController& screen) {
  if (!focus) return;
  const auto& fields = screen.content().fields;
  const auto it = fields.find(focus->id);
  if (it == fields.end() || !it->second->becomeFirstResponder()) return;
  it->second->setCaretOffset(focus->caret);
}

}  // namespace

ScriptRootViewController::ScriptRootViewController(std::string moduleName)
    : moduleName_(std::move(moduleName)) {}

std::shared_ptr<ScriptRootViewController> ScriptRootViewController::make(std::string moduleName) {
  auto root = std::make_shared<ScriptRootViewController>(std::move(moduleName));
  // With a screen there from the start, the first render finds one to fill, and a stack of one
  // means that pop has nowhere to go.
  root->setViewControllers({std::make_shared<ScriptScreenViewController>()});
  root->showBarAsNeeded();
  return root;
}

void ScriptRootViewController::showBarAsNeeded() {
  const auto& screens = viewControllers();
  // One untitled screen hides the bar; one titled "Home", or two untitled ones, show it.
  setNavigationBarHidden(screens.size() <= 1 &&
                         (screens.empty() || screens.front()->title().empty()));
}

ScriptRootViewController::Outcome ScriptRootViewController::perform(
    const ScriptValue& request, const ScriptHandlerSink& handlers,
    const std::filesystem::path& container) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  Outcome outcome;
  std::vector<ScriptRemoteImage> remote;
  try {
    if (!request.is<ScriptDictionary>())
      throw ScriptViewTreeError("host.ui: the request is not an object");
    const auto& fields = request.as<ScriptDictionary>();
    const std::string* operation = stringAt(fields, "operation");
    if (!operation || (*operation != "render" && *operation != "push" && *operation != "pop"))
      throw ScriptViewTreeError("host.ui: the request names no operation");
    const std::string what = "host.ui." + *operation;
    const std::string* title = stringAt(fields, "title");
    auto top = std::dynamic_pointer_cast<ScriptScreenViewController>(topViewController());
    if (*operation == "pop") {
      if (viewControllers().size() <= 1)
        throw ScriptViewTreeError(what + ": there is no screen below this one to go back to",
                                  "ERR_UI_NAVIGATION");
      popViewControllerAnimated(false);
    } else {
      const auto tree = fields.find("tree");
      ScriptViews views = makeScriptViews(tree == fields.end() ? ScriptValue() : tree->second,
                                          handlers, container, what);
      // Taken out before the views are moved into a screen below.
      remote = std::move(views.remoteImages);
      // A render with no script screen on top takes the other branch and pushes one.
      if (*operation == "render" && top) {
        // The focus has to be read before setContent, which discards the old fields, and restored
        // after it, once the new ones exist.
        const auto focus = focusOf(*top);
        top->setContent(std::move(views));
        if (title) top->setTitle(*title);
        updateNavigationBar();
        restore(focus, *top);
      } else {
        auto screen = std::make_shared<ScriptScreenViewController>();
        if (title) screen->setTitle(*title);
        screen->setContent(std::move(views));
        // The script put its handler's id here; numbers arrive as doubles.
        const auto back = fields.find("onBack");
        // Only a newly pushed screen gets a leave handler; a render into an existing screen keeps
        // the one it was pushed with.
        if (back != fields.end() && back->second.is<double>() && handlers)
          screen->setOnLeave([handlers, id = static_cast<std::int64_t>(back->second.as<double>())] {
            handlers(id, std::nullopt);
          });
        pushViewController(screen, false);
      }
    }
  } catch (const ScriptViewTreeError& error) {
    // Returning here leaves the depth at 0 and starts no picture loads.
    outcome.error = error;
    return outcome;
  }
  showBarAsNeeded();
  // What the screen shows once the outcome is known is what a screenshot would.
  if (auto v = viewIfLoaded()) {
    if (auto window = v->window())
      window->layoutIfNeeded();
    else
      v->layoutIfNeeded();
  }
  remoteImages_.load(std::move(remote));
  outcome.depth = viewControllers().size();
  return outcome;
}

}  // namespace orvanta

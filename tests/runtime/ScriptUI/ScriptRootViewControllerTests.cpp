// The script's screens as the root view controller keeps them: requests carried out whole and laid
// out before they answer, navigation with its titles and back button, the focus kept across
// renders, and the tree's limits counted on what is read.

#include <gtest/gtest.h>

#include <filesystem>

#include "Dispatch/Dispatch.h"
#include "ScriptUI/ScriptRootViewController.h"
#include "ScriptUI/ScriptScreenViewController.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIStackView.h"
#include "UIKit/UITextField.h"
#include "UIKit/UIWindow.h"

namespace orvanta {
namespace {

ScriptValue text(const char* t) {
  return ScriptDictionary{{"type", "text"}, {"text", t}};
}

ScriptValue stack(ScriptArray children) {
  return ScriptDictionary{{"type", "stack"}, {"children", std::move(children)}};
}

ScriptValue field(const char* id, const char* value) {
  return ScriptDictionary{{"type", "input"}, {"id", id}, {"value", value}};
}

ScriptValue request(const char* operation, ScriptValue tree = nullptr,
                    const char* title = nullptr) {
  ScriptDictionary r{{"operation", operation}, {"tree", std::move(tree)}};
  if (title) r.emplace("title", title);
  return r;
}

class ScriptRootViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    window_ = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    root_ = ScriptRootViewController::make("main");
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
  }
  ScriptRootViewController::Outcome perform(const ScriptValue& r) {
    return root_->perform(r, nullptr, std::filesystem::temp_directory_path());
  }
  std::shared_ptr<ScriptScreenViewController> top() {
    return std::dynamic_pointer_cast<ScriptScreenViewController>(root_->topViewController());
  }

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<ScriptRootViewController> root_;
};

// No main-queue turn runs between the request and the look at the frames: the answer comes once
// the screen is laid out. Falsy children leave no view.
TEST_F(ScriptRootViewControllerTest, ARenderIsLaidOutWhenItAnswers) {
  const auto outcome =
      perform(request("render", stack({text("A"), nullptr, false, true, text("B")})));
  ASSERT_FALSE(outcome.error) << outcome.error->what();
  EXPECT_EQ(outcome.depth, 1u);
  auto content = std::dynamic_pointer_cast<UIStackView>(top()->content().root);
  ASSERT_TRUE(content);
  ASSERT_EQ(content->arrangedSubviews().size(), 2u);
  EXPECT_EQ(content->frame(), CGRectMake(0, 47, 390, 844 - 47 - 34));
  const CGRect second = content->arrangedSubviews()[1]->frame();
  EXPECT_EQ(second.size.width, 390);
  EXPECT_GT(second.origin.y, 0);
}

TEST_F(ScriptRootViewControllerTest, ScreensArePushedAndPoppedWithTheirTitles) {
  ASSERT_FALSE(perform(request("render", text("Home"), "Home")).error);
  const auto pushed = perform(request("push", text("Detail"), "Detail"));
  ASSERT_FALSE(pushed.error);
  EXPECT_EQ(pushed.depth, 2u);
  auto bar = root_->navigationBar();
  ASSERT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->titleLabel()->text(), "Detail");
  ASSERT_TRUE(bar->leftButton());
  EXPECT_EQ(bar->leftButton()->currentTitle(), "‹ Home");
  // The person's back tap pops it.
  EXPECT_TRUE(bar->leftButton()->userTap());
  EXPECT_EQ(root_->viewControllers().size(), 1u);
  const auto refused = perform(request("pop"));
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code(), "ERR_UI_NAVIGATION");
  // Without a title below, the back button says "Back"; a bad tree pushes nothing.
  ASSERT_FALSE(perform(request("render", text("Home"), "")).error);
  ASSERT_FALSE(perform(request("push", text("Detail"))).error);
  EXPECT_EQ(root_->navigationBar()->leftButton()->currentTitle(), "‹ Back");
  EXPECT_TRUE(perform(request("push", ScriptDictionary{{"type", "video"}})).error);
  EXPECT_EQ(root_->viewControllers().size(), 2u);
  EXPECT_FALSE(perform(request("pop")).error);
  EXPECT_EQ(root_->viewControllers().size(), 1u);
}

TEST_F(ScriptRootViewControllerTest, TheFocusedFieldKeepsFocusAndCaretAcrossARender) {
  ASSERT_FALSE(perform(request("render", stack({field("f", "abc")}))).error);
  auto first = top()->content().fields.at("f");
  ASSERT_TRUE(first->userTap());
  first->setCaretOffset(1);
  EXPECT_TRUE(window_->keyboard());
  ASSERT_FALSE(perform(request("render", stack({text("above"), field("f", "abcd")}))).error);
  auto second = top()->content().fields.at("f");
  EXPECT_NE(first, second);
  EXPECT_TRUE(second->isFirstResponder());
  EXPECT_EQ(second->caretOffset(), 1u);
  // A tree without the field takes the keyboard away.
  ASSERT_FALSE(perform(request("render", text("gone"))).error);
  EXPECT_FALSE(window_->keyboard());
}

// Counted on the tree as read here, whatever the script's objects said of themselves.
TEST_F(ScriptRootViewControllerTest, TheTreesLimitsAreCountedOnWhatIsRead) {
  ScriptArray wide(10000, text("x"));
  const auto tooMany = perform(request("render", stack(wide)));
  ASSERT_TRUE(tooMany.error);
  EXPECT_STREQ(tooMany.error->what(), "host.ui.render: the tree has more than 10000 nodes");
  ScriptValue deep = text("x");
  for (int i = 0; i < 31; ++i) deep = stack({deep});
  const auto tooDeep = perform(request("render", deep));
  ASSERT_TRUE(tooDeep.error);
  EXPECT_NE(std::string(tooDeep.error->what()).find("is nested deeper than 30 levels"),
            std::string::npos);
  ScriptValue limit = text("x");
  for (int i = 0; i < 30; ++i) limit = stack({limit});
  EXPECT_FALSE(perform(request("render", limit)).error);
}

}  // namespace
}  // namespace orvanta

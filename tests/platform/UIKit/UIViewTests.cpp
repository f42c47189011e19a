/*
 * Checks the base view: its geometry, the view tree, safe areas, first-responder handling and
 * layout passes. Most of these depend on where a view hangs, so the tests build small trees,
 * usually under a 390 by 844 window, and then move or detach parts of them. Layout is the one
 * piece with delayed work, and there the run loop is turned by hand. Views must be used on the
 * main thread, so every test first adopts its own thread as that.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

namespace {

class UIViewTest : public ::testing::Test {
 protected:
  void SetUp() override { RunLoop::adoptCurrentThreadAsMain(); }
};

TEST_F(UIViewTest, GeometryKeepsFrameBoundsAndCenterConsistent) {
  auto view = UIView::initWithFrame(CGRectMake(10, 20, 100, 50));
  EXPECT_EQ(view->center(), (CGPoint{60, 45}));
  // The centre stays at (60, 45) and the new size is laid around it: 60 - 20 = 40 and 45 - 15 = 30
  // give the frame's origin.
  view->setBounds(CGRectMake(5, 7, 40, 30));  // keeps the center, shifts the content
  EXPECT_EQ(view->frame(), CGRectMake(40, 30, 40, 30));
  EXPECT_EQ(view->bounds().origin, (CGPoint{5, 7}));
  view->setCenter({0, 0});
  EXPECT_EQ(view->frame(), CGRectMake(-20, -15, 40, 30));
  // A negative width is normalised to the same area: from x 10 going back 10 becomes origin 0 with
  // width 10.
  view->setFrame(CGRectMake(10, 10, -10, 20));
  EXPECT_EQ(view->frame().origin, (CGPoint{0, 10}));
  EXPECT_EQ(view->bounds().size, (CGSize{10, 20}));
}

TEST_F(UIViewTest, SubviewsMoveBetweenSuperviewsAndRefuseCycles) {
  auto a = std::make_shared<UIView>();
  auto b = std::make_shared<UIView>();
  auto child = std::make_shared<UIView>();
  a->addSubview(child);
  b->addSubview(child);
  EXPECT_TRUE(a->subviews().empty());
  ASSERT_EQ(b->subviews().size(), 1u);
  EXPECT_EQ(child->superview(), b);

  // Handing over the very reference that the old superview holds.
  a->addSubview(b->subviews().front());
  EXPECT_EQ(child->superview(), a);
  EXPECT_TRUE(b->subviews().empty());

  // child is below a here, so accepting this would close a loop. The refusal comes before any
  // change, as the unchanged links afterwards show.
  EXPECT_THROW(child->addSubview(a), std::invalid_argument);
  EXPECT_THROW(a->addSubview(a), std::invalid_argument);
  EXPECT_EQ(child->superview(), a);
  EXPECT_TRUE(child->subviews().empty());

  child->removeFromSuperview();
  EXPECT_EQ(child->superview(), nullptr);
  EXPECT_TRUE(a->subviews().empty());
}

// The covered strips are the top 47 points and the bottom 34, from y 810 down. A view's inset is
// how far it reaches into a strip, never more than its own height: starting at y 20 gives 47 - 20
// = 27, and a view 30 high at the very top gives 30.
TEST_F(UIViewTest, SafeAreaInsetsAreTheOverlapWithTheScreensCoveredEdges) {
  auto window = UIWindow::initWithFrame(CGRectMake(0, 0, 390, 844));
  struct Case {
    const char* name;
    CGRect frame;
    UIEdgeInsets expected;
  } cases[] = {
      {"full screen", CGRectMake(0, 0, 390, 844), {47, 0, 34, 0}},
      {"middle", CGRectMake(0, 100, 390, 500), {0, 0, 0, 0}},
      {"under the top bar", CGRectMake(0, 20, 390, 100), {27, 0, 0, 0}},
      {"inside the top bar", CGRectMake(0, 0, 390, 30), {30, 0, 0, 0}},
      {"bottom strip", CGRectMake(0, 800, 390, 44), {0, 0, 34, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = UIView::initWithFrame(c.frame);
    window->addSubview(view);
    EXPECT_EQ(view->safeAreaInsets(), c.expected);
  }
  // Nested views and bounds origins map through to the screen.
  auto outer = UIView::initWithFrame(CGRectMake(0, 10, 390, 800));
  outer->setBounds(CGRectMake(0, 20, 390, 800));                    // content scrolled up by 20
  auto inner = UIView::initWithFrame(CGRectMake(0, 40, 390, 100));  // on screen at y 30
  outer->addSubview(inner);
  window->addSubview(outer);
  // The inner view's screen position is 10 - 20 + 40 = 30, which leaves 47 - 30 = 17 points under
  // the top strip.
  EXPECT_EQ(inner->safeAreaInsets(), (UIEdgeInsets{17, 0, 0, 0}));
  // Without a window there is no position on the screen, so the insets are zero even for a frame
  // that would cover all of it.
  EXPECT_EQ(std::make_shared<UIView>(CGRectMake(0, 0, 390, 844))->safeAreaInsets(),
            UIEdgeInsetsZero);
}

// A view that accepts first-responder status and can be told to refuse giving it up.
class Editable : public UIView {
 public:
  bool refusesToResign = false;
  bool canBecomeFirstResponder() const override { return true; }
  bool canResignFirstResponder() const override { return !refusesToResign; }
};

TEST_F(UIViewTest, EndEditingResignsTheFirstResponderBelow) {
  auto window = UIWindow::initWithFrame(CGRectMake(0, 0, 390, 844));
  auto form = std::make_shared<UIView>();
  auto field = std::make_shared<Editable>();
  auto elsewhere = std::make_shared<UIView>();
  form->addSubview(field);
  window->addSubview(form);
  window->addSubview(elsewhere);

  EXPECT_FALSE(std::make_shared<Editable>()->becomeFirstResponder());  // in no window
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isFirstResponder());
  // True means that nothing below this view is still editing, not that something was resigned.
  EXPECT_TRUE(elsewhere->endEditing(false));  // not below it: untouched
  EXPECT_TRUE(field->isFirstResponder());

  field->refusesToResign = true;
  EXPECT_FALSE(form->endEditing(false));
  EXPECT_TRUE(field->isFirstResponder());
  // Forcing overrides the refusal that made the unforced call return false.
  EXPECT_TRUE(form->endEditing(true));
  EXPECT_FALSE(field->isFirstResponder());

  // Cleared, so that the last step tests leaving the window with a view that has no objection to
  // resigning.
  field->refusesToResign = false;
  ASSERT_TRUE(field->becomeFirstResponder());
  form->removeFromSuperview();  // leaving the window ends first-responder status
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(UIViewTest, LayoutRunsOnALaterTurnOrAtOnceWhenAskedTopDown) {
  class Recording : public UIView {
   public:
    Recording(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    void layoutSubviews() override { log_.push_back(name_); }

   private:
    // A reference to the test's own list, so the list must outlive the views. It is declared
    // before them and is therefore destroyed after them.
    std::vector<std::string>& log_;
    std::string name_;
  };
  std::vector<std::string> log;
  auto window = UIWindow::initWithFrame(CGRectMake(0, 0, 390, 844));
  auto parent = std::make_shared<Recording>(log, "parent");
  auto child = std::make_shared<Recording>(log, "child");
  parent->addSubview(child);
  window->addSubview(parent);
  // Uses up the layout that building the tree asked for, so that the log afterwards holds only
  // passes requested by the test.
  window->layoutIfNeeded();
  log.clear();

  // Child first on purpose: the pass has to follow the tree from the top, not the order of the
  // requests.
  child->setNeedsLayout();
  parent->setNeedsLayout();
  EXPECT_TRUE(log.empty());
  ASSERT_TRUE(RunLoop::runUntil([&] { return log.size() == 2; }, std::chrono::seconds(5)));
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));

  log.clear();
  parent->setNeedsLayout();
  child->setNeedsLayout();
  child->layoutIfNeeded();  // the parent waits too, so it goes first
  EXPECT_EQ(log, (std::vector<std::string>{"parent", "child"}));
  DispatchQueue::main()->drainDue();
  EXPECT_EQ(log.size(), 2u);  // the scheduled pass finds nothing left to do
}

TEST(UIViewDeathTest, EntryPointsAbortOffTheMainThread) {
  // In this style the test binary is started again for the death check, instead of forking a
  // process in which threads may already be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunLoop::adoptCurrentThreadAsMain();
  // The new thread was never adopted as main, so constructing a view there aborts the whole
  // process. Joining keeps the process from getting past the statement before that happens.
  EXPECT_DEATH(std::thread([] { UIView view; }).join(), "must be used from the main thread");
}

}  // namespace

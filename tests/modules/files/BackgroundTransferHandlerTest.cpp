/*
 * Checks the subscriber that keeps the completion handlers of background URL sessions. It accepts
 * a launch but declines URLs and activities, and it stores one handler per session identifier
 * until that session reports that it has finished. The tests call an instance directly and pass
 * null for the application.
 */
#include "modules/FileSystem/FileSystemBackgroundTransferHandler.h"

#include <gtest/gtest.h>

#include "Dispatch/Dispatch.h"

namespace orvanta {
namespace {

TEST(FileSystemBackgroundTransferHandlerTest, WantsLaunchOnlyAndLeavesLinksToTheScript) {
  RunLoop::adoptCurrentThreadAsMain();
  FileSystemBackgroundTransferHandler handler;
  // The optional is spelled out to select the launch overload; it holds no value, as in a launch
  // without options.
  EXPECT_TRUE(handler.application(nullptr, std::optional<UIApplicationLaunchOptions>()));
  EXPECT_FALSE(handler.application(nullptr, NSURL::URLWithString("orvanta://open"),
                                   UIApplicationOpenURLOptions{}));
  EXPECT_FALSE(handler.application(nullptr,
                                   std::make_shared<NSUserActivity>(NSUserActivityTypeBrowsingWeb),
                                   UIUserActivityRestorationHandler{}));
}

TEST(FileSystemBackgroundTransferHandlerTest, KeepsEachSessionsHandlerUntilItFinishes) {
  RunLoop::adoptCurrentThreadAsMain();
  FileSystemBackgroundTransferHandler handler;
  int uploads = 0, downloads = 0;
  handler.application(nullptr, std::string("uploads"), [&] { ++uploads; });
  handler.application(nullptr, std::string("downloads"), [&] { ++downloads; });
  EXPECT_TRUE(handler.hasCompletionHandler("uploads"));
  EXPECT_EQ(uploads + downloads, 0);

  handler.backgroundSessionDidFinishEvents("uploads");
  EXPECT_EQ(uploads, 1);
  EXPECT_FALSE(handler.hasCompletionHandler("uploads"));
  handler.backgroundSessionDidFinishEvents("uploads");  // already called: nothing
  handler.backgroundSessionDidFinishEvents("unknown");
  EXPECT_EQ(uploads, 1);
  EXPECT_EQ(downloads, 0);

  // A new batch for a session that is still open ends the earlier one.
  handler.application(nullptr, std::string("downloads"), [&] { downloads += 10; });
  // The counter is 1 because the replaced handler has run, while the new one, which would add 10,
  // is still kept.
  EXPECT_EQ(downloads, 1);
  handler.backgroundSessionDidFinishEvents("downloads");
  // Finishing now runs the new handler alone: 1 + 10 = 11. A second run of the old one would give
  // 12.
  EXPECT_EQ(downloads, 11);
}

}  // namespace
}  // namespace orvanta

// File handover: what a file is taken to be, what the file system says of it, and the item
// provider's temporary copy, which lives in the app's container exactly as long as the completion
// runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "Foundation/NSFileManager.h"
#include "Foundation/NSItemProvider.h"
#include "Foundation/NSNumber.h"
#include "PipeSwap.h"
#include "UniformTypeIdentifiers/UTType.h"

namespace {

namespace fs = std::filesystem;

// Checks file typing, resource values and the item provider's copies on real files. The fixture
// builds a scratch tree whose container and system temporary folder are separate, so a test can
// tell which of them a copy went to. A load answers on another thread: Outcome records that call
// under its mutex, and waitForCall holds the test until it has come. An Outcome therefore has to
// outlive its load, and the tests wait on it before it leaves scope.
class ItemProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart. Tests within one process
    // reuse the same path in turn, which works because TearDown removes the tree. The path is
    // taken before TMPDIR is changed below.
    folder_ = fs::temp_directory_path() / ("item-provider-" + std::to_string(::getpid()));
    temporary_ = folder_ / "container" / "tmp";
    systemTemporary_ = folder_ / "system-tmp";
    // Creates folder_ on the way, but not the container's tmp, which stays missing until a load
    // needs it.
    fs::create_directories(systemTemporary_);
    NSFileManager::defaultManager().setContainerPath((folder_ / "container").string());
    // Copied into a string because the pointer from getenv may not survive the setenv below. Unset
    // and empty are both kept as empty, and both are restored as unset.
    previousTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", systemTemporary_.c_str(), 1);
  }
  void TearDown() override {
    // Put back before the next SetUp asks for the temporary directory; otherwise its folder would
    // be placed inside the tree deleted here.
    if (previousTmp_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previousTmp_.c_str(), 1);
    NSFileManager::defaultManager().setContainerPath("");
    fs::remove_all(folder_);
  }
  std::shared_ptr<NSURL> url(const std::string& name) const {
    return NSURL::fileURLWithPath((folder_ / name).string());
  }
  // Nothing left in the app's temporary folder, and nothing ever put in the system's.
  bool temporaryIsEmpty() const {
    // is_empty throws for a path that does not exist, so the container's tmp is tested for
    // existence first. The system folder needs no such test, since SetUp makes it.
    return (!fs::exists(temporary_) || fs::is_empty(temporary_)) && fs::is_empty(systemTemporary_);
  }

  fs::path folder_, temporary_, systemTemporary_;
  std::string previousTmp_;
};

// The one call of a completion, waited for.
struct Outcome {
  std::mutex mutex;
  std::condition_variable changed;
  // A count and not a flag, so that a completion called twice can be noticed.
  int calls = 0;
  std::shared_ptr<NSURL> url;
  std::optional<NSError> error;
  std::thread::id thread;
  std::string contents;
  bool copyExistedDuringCompletion = false;

  NSItemProvider::FileRepresentationCompletion completion() {
    // Captures this, so the Outcome must stay where it is until the call has been made.
    return [this](const std::shared_ptr<NSURL>& u, const std::optional<NSError>& e) {
      std::lock_guard lock(mutex);
      ++calls;
      url = u;
      error = e;
      thread = std::this_thread::get_id();
      if (u) {
        // The copy has to be looked at and read here, inside the completion, because it is deleted
        // once this returns.
        copyExistedDuringCompletion = fs::exists(u->path());
        std::ifstream in(u->path());
        contents.assign(std::istreambuf_iterator<char>(in), {});
      }
      // Notified with the lock still held: the waiter cannot return, and perhaps destroy the
      // condition variable, before notify_all is done with it.
      changed.notify_all();
    };
  }
  bool waitForCall() {
    std::unique_lock lock(mutex);
    // The predicate covers a call that came before the wait began. Gives false when ten seconds
    // pass without a call.
    return changed.wait_for(lock, std::chrono::seconds(10), [this] { return calls > 0; });
  }
};

TEST_F(ItemProviderTest, TypesComeFromContentsAndConformUpwards) {
  // Several names contradict their bytes, so a type guessed from the extension fails. Bytes
  // containing NULs are given with a length, since a bare literal would end at the first one.
  const struct {
    const char* name;
    std::string bytes;
    const char* type;
  } files[] = {
      {"a.txt", std::string("\xFF\xD8\xFF\xE0", 4), "public.jpeg"},
      {"b.jpg", std::string("\x89PNG\r\n\x1a\n", 8), "public.png"},
      {"c", "GIF89a....", "com.compuserve.gif"},
      {"d", std::string("II*\0", 4), "public.tiff"},
      {"e", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "org.webmproject.webp"},
      {"f.png",
       std::string("\0\0\0\x18"
                   "ftypheic\0\0\0\0mif1heic",
                   24),
       "public.heic"},
      {"g",
       std::string("\0\0\0\x14"
                   "ftypmif1\0\0\0\0mif1",
                   20),
       "public.heif"},
      {"h",
       std::string("\0\0\0\x14"
                   "ftypavif\0\0\0\0mif1",
                   20),
       "public.data"},
      {"i.jpeg", "plain words", "public.data"},
      {"j.png", "", "public.data"},
  };
  for (const auto& f : files) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before its type is read.
    std::ofstream(folder_ / f.name, std::ios::binary) << f.bytes;
    const auto type = UTType::typeOfContentsOfFile(folder_ / f.name);
    ASSERT_TRUE(type) << f.name;
    EXPECT_EQ(type->identifier(), f.type) << f.name;
    // The public.data rows double as the negative cases: they must not conform to image, and the
    // other rows must.
    EXPECT_EQ(type->conformsToType(UTType::image()), std::string(f.type) != "public.data")
        << f.name;
  }
  fs::create_directory(folder_ / "photos");
  EXPECT_EQ(UTType::typeOfContentsOfFile(folder_ / "photos"), UTType::folder());
  EXPECT_FALSE(UTType::typeOfContentsOfFile(folder_ / "missing"));

  EXPECT_TRUE(UTType::heic().conformsToType(UTType::data()));
  // Conformance runs upwards only: HEIC and HEIF are no ancestors of each other here, and image
  // does not conform to the narrower JPEG.
  EXPECT_FALSE(UTType::heic().conformsToType(UTType::heif()));
  EXPECT_FALSE(UTType::image().conformsToType(UTType::jpeg()));
  EXPECT_FALSE(UTType::folder().conformsToType(UTType::data()));
}

TEST_F(ItemProviderTest, ResourceValuesDescribeAFinalLinkItself) {
  std::ofstream(folder_ / "file") << "12345";
  fs::create_directory(folder_ / "folder");
  fs::create_symlink(folder_ / "file", folder_ / "link");
  const std::vector<std::string> keys = {NSURLFileSizeKey, NSURLIsRegularFileKey};
  auto read = [&](const char* name, const char* key) {
    return url(name)->resourceValuesForKeys(keys)->objectForKeyOfClass<NSNumber>(key);
  };
  EXPECT_EQ(read("file", NSURLFileSizeKey)->longLongValue(), 5);
  EXPECT_TRUE(read("file", NSURLIsRegularFileKey)->boolValue());
  EXPECT_FALSE(read("link", NSURLIsRegularFileKey)->boolValue());
  // A link's own size is the length of the path it stores, here the absolute path given to
  // create_symlink, not the 5 bytes of its target.
  EXPECT_EQ(read("link", NSURLFileSizeKey)->longLongValue(),
            static_cast<long long>((folder_ / "file").string().size()));
  EXPECT_FALSE(read("folder", NSURLIsRegularFileKey)->boolValue());
  // A folder has no size entry at all, so the lookup gives null and not a zero.
  EXPECT_FALSE(read("folder", NSURLFileSizeKey));
  try {
    url("missing")->resourceValuesForKeys(keys);
    ADD_FAILURE() << "no error for a missing file";
  } catch (const NSError& e) {
    EXPECT_EQ(e.code, 260);
  }
  EXPECT_THROW(NSURL::URLWithString("https://example.com/a.jpg")->resourceValuesForKeys(keys),
               NSError);
}

TEST_F(ItemProviderTest, TheCopyLivesWhileTheCompletionRunsOnTheProvidersThread) {
  // Several chunks' worth, none like its neighbour, so that a chunk lost or repeated shows.
  std::string picture = "\xFF\xD8\xFF";
  // The top byte of a multiplicative hash of i: 0, 158, 60, 218 for the first four. The 17 bytes
  // past 3 MiB leave a short last piece for any power-of-two chunk size above 16.
  for (std::uint32_t i = 0; picture.size() < (3u << 20) + 17; ++i)
    picture += static_cast<char>((i * 2654435761u) >> 24);
  std::ofstream(folder_ / "photo.jpg", std::ios::binary) << picture;
  const auto provider = NSItemProvider::initWithContentsOfURL(url("photo.jpg"));
  EXPECT_EQ(provider->registeredTypeIdentifiers(), std::vector<std::string>{"public.jpeg"});
  EXPECT_TRUE(provider->hasItemConformingToTypeIdentifier(UTType::image().identifier()));
  EXPECT_FALSE(provider->hasItemConformingToTypeIdentifier(UTType::png().identifier()));

  Outcome outcome;
  // Asks for the general image type while only public.jpeg is registered, so the load has to match
  // by conformance.
  const auto progress = provider->loadFileRepresentationForTypeIdentifier(
      UTType::image().identifier(), outcome.completion());
  ASSERT_TRUE(outcome.waitForCall());
  std::lock_guard lock(outcome.mutex);
  ASSERT_TRUE(outcome.url);
  EXPECT_FALSE(outcome.error);
  EXPECT_NE(outcome.thread, std::this_thread::get_id());
  EXPECT_TRUE(outcome.copyExistedDuringCompletion);
  EXPECT_EQ(outcome.contents.size(), picture.size());
  // Compared inside EXPECT_TRUE so that a failure does not print megabytes of binary; the size
  // check before it gives the readable hint.
  EXPECT_TRUE(outcome.contents == picture);
  EXPECT_NE(outcome.url->path(), (folder_ / "photo.jpg").string());
  EXPECT_EQ(fs::path(outcome.url->path()).filename(), "photo.jpg");
  // The copy sits one level down, as tmp/<folder>/photo.jpg, which lets it keep the original file
  // name.
  EXPECT_EQ(fs::path(outcome.url->path()).parent_path().parent_path(), temporary_);
  // Deleted once the completion has returned; the original stays.
  for (int i = 0; i < 200 && !temporaryIsEmpty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The completion wakes the test before it has returned, so the deletion may come slightly later;
  // the loop above allows it about a second.
  EXPECT_TRUE(temporaryIsEmpty());
  EXPECT_TRUE(fs::exists(folder_ / "photo.jpg"));
  EXPECT_TRUE(progress->isFinished());
}

// The picked file turning into a pipe holds neither the type's read nor the copy: each ends, as
// a type or as a copy or an error.
TEST_F(ItemProviderTest, APipeSwappedInForThePickedFileHoldsNoReader) {
  const auto path = folder_ / "photo.jpg";
  EXPECT_EQ(orvanta::testing::readWhilePipeSwapsIn(path, "\xFF\xD8\xFF picture", 20000,
                                          [&] { UTType::typeOfContentsOfFile(path); }),
            0);
  const auto provider = std::make_shared<NSItemProvider>(
      url("photo.jpg"), std::vector<std::string>{UTType::jpeg().identifier()});
  EXPECT_EQ(orvanta::testing::readWhilePipeSwapsIn(path, "\xFF\xD8\xFF picture", 1000,
                                          [&] {
                                            // A fresh Outcome for each load, so an earlier call
                                            // cannot satisfy the wait. Only the arrival of a call
                                            // is checked, as a copy and an error are both
                                            // acceptable.
                                            Outcome outcome;
                                            provider->loadFileRepresentationForTypeIdentifier(
                                                UTType::image().identifier(),
                                                outcome.completion());
                                            EXPECT_TRUE(outcome.waitForCall());
                                          }),
            0);
}

TEST_F(ItemProviderTest, ACancelledOrRefusedLoadCompletesWithAnErrorAndLeavesNothing) {
  // Large enough that the copy is still going when the cancel comes.
  { std::ofstream(folder_ / "big.jpg", std::ios::binary) << "\xFF\xD8\xFF"; }
  // Extending the file fills it with zeros without the test writing 256 MiB; the leading bytes
  // still mark it as a JPEG.
  fs::resize_file(folder_ / "big.jpg", 256u << 20);
  const auto provider = NSItemProvider::initWithContentsOfURL(url("big.jpg"));
  Outcome cancelled;
  provider->loadFileRepresentationForTypeIdentifier("public.image", cancelled.completion())
      ->cancel();
  ASSERT_TRUE(cancelled.waitForCall());
  {
    std::lock_guard lock(cancelled.mutex);
    EXPECT_FALSE(cancelled.url);
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->code, 3072);
  }

  std::ofstream(folder_ / "notes.txt") << "not a picture";
  Outcome refused;
  // The test keeps no reference to this provider, so the completion has to come even though the
  // caller has let go of it.
  NSItemProvider::initWithContentsOfURL(url("notes.txt"))
      ->loadFileRepresentationForTypeIdentifier("public.image", refused.completion());
  ASSERT_TRUE(refused.waitForCall());
  {
    std::lock_guard lock(refused.mutex);
    EXPECT_FALSE(refused.url);
    EXPECT_TRUE(refused.error);
  }
  // Checked at once, without the polling used after a successful load: a failed load must have
  // removed its partial copy before it calls the completion.
  EXPECT_TRUE(temporaryIsEmpty());
  // Leaves time for a wrong second call to arrive; one call from each load makes the 2 expected
  // below.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(cancelled.calls + refused.calls, 2);
}

}  // namespace

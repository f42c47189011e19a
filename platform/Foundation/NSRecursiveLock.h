#pragma once
// A lock that the thread holding it may take again; each lock needs its unlock.

#include <mutex>

class NSRecursiveLock {
 public:
  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }
  bool tryLock() { return mutex_.try_lock(); }

 private:
  std::recursive_mutex mutex_;
};

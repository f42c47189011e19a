#pragma once
// Work done once per process whichever thread asks first; the others wait until it is done.

#include <mutex>

using dispatch_once_t = std::once_flag;

template <class Block>
void dispatch_once(dispatch_once_t* predicate, Block&& block) {
  std::call_once(*predicate, std::forward<Block>(block));
}

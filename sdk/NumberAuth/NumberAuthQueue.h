#pragma once
// The one thread on which the SDK runs its scenes and makes every callback, in order. Work queued
// here after a callback runs after it, which tests use to know the SDK has gone quiet.

#include <memory>

#include "Dispatch/Dispatch.h"

namespace numberauth {

const std::shared_ptr<DispatchQueue>& numberAuthQueue();

}  // namespace numberauth

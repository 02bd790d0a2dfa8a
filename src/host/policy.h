#pragma once

// The page access policy: which host operations pages may call.
// Filled in with the bridge; empty until then.

namespace host {

struct Policy {};

}  // namespace host

#include "support/harness_scope.h"

namespace jovtest {
namespace {
// Initial-exec: the probe reads it from inside malloc, which must not
// allocate the thread's storage for it.
__attribute__((tls_model("initial-exec"))) thread_local int tDepth = 0;
}  // namespace

HarnessScope::HarnessScope() { ++tDepth; }
HarnessScope::~HarnessScope() { --tDepth; }
bool HarnessScope::active() { return tDepth > 0; }

}  // namespace jovtest

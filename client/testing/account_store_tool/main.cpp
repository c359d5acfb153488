// account-store-tool: one operation on the isolated account under a root, for tests that run
// it concurrently, trace it or kill it at chosen system calls.
//
//   account-store-tool save ROOT EXPECTED NEXT   (choices by their JSON names)
//   account-store-tool load ROOT
//
// Prints "stored" or the loaded choice's name, or the error's text, on one line and exits 0;
// a usage error exits 2. Right before the operation it examines the request marker of
// platform/testing/request_marker.hpp.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "client/account_store.hpp"
#include "platform/testing/request_marker.hpp"

namespace {

using hv::client::ComputeAccess;

std::optional<ComputeAccess> access_named(std::string_view name) {
  for (const ComputeAccess access :
       {ComputeAccess::undecided, ComputeAccess::local_only, ComputeAccess::allow_remote}) {
    if (name == hv::client::compute_access_name(access)) return access;
  }
  return std::nullopt;
}

int usage() {
  std::fputs("usage: account-store-tool save ROOT EXPECTED NEXT | load ROOT\n", stderr);
  return 2;
}

void say(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace hv::client;
  if (argc < 3) return usage();
  const std::string_view verb = argv[1];
  const auto location = AccountStore::for_account(argv[2], kIsolatedAccountText);
  if (!location) {
    say(account_error_text(location.error()));
    return 0;
  }
  if (verb == "save" && argc == 5) {
    const auto expected = access_named(argv[3]);
    const auto next = access_named(argv[4]);
    if (!expected || !next) return usage();
    hv::platform::testing::mark_request_start();
    const auto saved = AccountStore::save(*location, *expected, *next);
    say(saved ? std::string("stored") : account_error_text(saved.error()));
    return 0;
  }
  if (verb == "load" && argc == 3) {
    hv::platform::testing::mark_request_start();
    const auto loaded = AccountStore::load(*location);
    say(loaded ? std::string(compute_access_name(*loaded)) : account_error_text(loaded.error()));
    return 0;
  }
  return usage();
}

// Test helpers: the project's parts site on a fresh copy of the fixture site, and parts-client
// settings that run the project's own stand-in client. Used by the library's and the smoke runs'
// tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"
#include "platform/testing/scratch_files.hpp"
#include "workbench/library/parts_client_run.hpp"

namespace hv::library::testing_site {

inline const std::string kClient = HV_SOURCE_DIR "/tools/parts/parts_client.py";
inline const std::string kSiteProgram = HV_SOURCE_DIR "/tools/parts/parts_site.py";
inline const std::string kFixtureSite = HV_SOURCE_DIR "/workbench/library/testdata/site";

// The project's parts site on a fresh copy of the fixture, stopped with its process group.
class Site {
 public:
  explicit Site(const std::string& root, std::vector<std::string> extra = {}) {
    std::filesystem::copy(kFixtureSite, root, std::filesystem::copy_options::recursive);
    platform::ChildCommand c;
    c.program = "/usr/bin/python3";
    c.arguments = {"-I", kSiteProgram, "--root", root};
    c.arguments.insert(c.arguments.end(), extra.begin(), extra.end());
    c.environment = std::vector<std::string>{};
    c.output = platform::StreamMode::pipe;
    auto child = platform::Child::start(c);
    if (!child) return;
    child_.emplace(std::move(*child));
    std::string line;
    char buf[256];
    while (line.find('\n') == std::string::npos) {
      auto got = platform::read_some(child_->output(), buf);
      if (!got || *got == 0) break;
      line.append(buf, *got);
    }
    if (line.find('\n') != std::string::npos) url_ = line.substr(0, line.find('\n'));
  }
  [[nodiscard]] const std::string& url() const { return url_; }
  void stop() { child_.reset(); }

 private:
  std::optional<platform::Child> child_;
  std::string url_;
};

inline PartsClientSettings stand_in(std::optional<std::string> site, std::optional<std::string> project) {
  PartsClientSettings s;
  s.interpreter = "/usr/bin/python3";
  s.client = kClient;
  s.site = std::move(site);
  s.project = std::move(project);
  return s;
}

// Edits the catalogue of a site copied to `root`: replaces the first `from` with `to`, or
// appends `to` when `from` is empty.
inline void edit_site_catalog(const std::string& root, const std::string& from,
                              const std::string& to) {
  const std::string path = root + "/catalog.json";
  std::string text = platform::testing::read_file(path);
  if (from.empty()) {
    text += to;
  } else {
    text.replace(text.find(from), from.size(), to);
  }
  platform::testing::write_file(path, text);
}

}  // namespace hv::library::testing_site

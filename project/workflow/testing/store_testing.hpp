// The store's test twin of the file layer: fails one named call with EIO, runs a hook between
// staging and rename, or serves "project.json" from memory.
#pragma once

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "project/workflow/store_files.hpp"

namespace hv::workflow::internal {

class TwinFiles : public StoreFiles {
 public:
  // The call to fail: "create_staging", "write_all", "sync", "link", "rename", "sync_folder",
  // "lock", "make_folder" or "create_lock_file"; empty for none.
  std::string fail;
  std::function<void()> pause;        // run right before the rename
  std::optional<std::string> served;  // read_limited's bytes for every path, when set

  std::expected<std::string, records::ProjectError> read_limited(const std::string& path,
                                                                 std::size_t limit) override {
    if (served) {
      if (served->size() > limit)
        return std::unexpected(records::invalid_error("file exceeds size limit"));
      return *served;
    }
    return StoreFiles::read_limited(path, limit);
  }
  std::expected<platform::UniqueFd, platform::FileError> lock(const std::string& path) override {
    if (fail == "lock") return eio();
    return StoreFiles::lock(path);
  }
  std::expected<void, platform::FileError> make_folder(const std::string& path) override {
    if (fail == "make_folder") return eio();
    return StoreFiles::make_folder(path);
  }
  std::expected<platform::UniqueFd, platform::FileError> create_lock_file(
      const std::string& path) override {
    if (fail == "create_lock_file") return eio();
    return StoreFiles::create_lock_file(path);
  }
  std::expected<platform::UniqueFd, platform::FileError> create_staging(
      const std::string& path) override {
    if (fail == "create_staging") return eio();
    return StoreFiles::create_staging(path);
  }
  std::expected<void, platform::FileError> write_all(const platform::UniqueFd& fd,
                                                     std::string_view bytes) override {
    if (fail == "write_all") {
      // Half the bytes reach the staged file before the failure.
      (void)StoreFiles::write_all(fd, bytes.substr(0, bytes.size() / 2));
      return eio();
    }
    return StoreFiles::write_all(fd, bytes);
  }
  std::expected<void, platform::FileError> sync(const platform::UniqueFd& fd) override {
    if (fail == "sync") return eio();
    return StoreFiles::sync(fd);
  }
  std::expected<void, platform::FileError> link(const std::string& from,
                                                const std::string& to) override {
    if (fail == "link") return eio();
    return StoreFiles::link(from, to);
  }
  void before_rename() override {
    if (pause) pause();
  }
  std::expected<void, platform::FileError> rename(const std::string& from,
                                                  const std::string& to) override {
    if (fail == "rename") return eio();
    return StoreFiles::rename(from, to);
  }
  std::expected<void, platform::FileError> sync_folder(const std::string& path) override {
    if (fail == "sync_folder") return eio();
    return StoreFiles::sync_folder(path);
  }

 private:
  static std::unexpected<platform::FileError> eio() {
    return std::unexpected(platform::FileError{platform::FileErrorKind::system, EIO});
  }
};

}  // namespace hv::workflow::internal

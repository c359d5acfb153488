/*
 * Runs Git inside a bare repository folder and turns its text output into checked ids, records and
 * error values. A `Repository` holds nothing but a path, so all state that callers share lives on
 * disk, and `create` ends in `open` so that both ways of getting one pass the same byte
 * comparison. Ids printed by Git go through `parse_object_id` before a caller sees them, while
 * `read_batch` hands back raw bytes for `take_batch_object` to cut up. An import locks, writes the
 * bundle, unpacks it, parses the reported id and only then sets the branch.
 */
#include "project/exchange/repository.hpp"

#include <cerrno>
#include <charconv>
#include <utility>

#include "platform/unicode.hpp"

namespace hv::exchange {

namespace {

constexpr std::string_view kUnchanged = "expected an unchanged Halvermoss bare repository";
constexpr std::string_view kPushRefused =
    "Git push refused \u2014 check for concurrent or divergent history";
constexpr std::string_view kBadHistory = "invalid or excessive Git history";
constexpr std::string_view kBundleHeader = "# v2 git bundle\n";
constexpr std::string_view kUnbundleTail = " refs/heads/main\n";
constexpr std::string_view kMarkerName = "halvermoss";
constexpr std::string_view kBundleName = "input.bundle";
// Must stay one below the `--max-count` given to rev-list in `first_parent_history`; with equal
// numbers a chain that is too long would look like one that just fits.
constexpr std::size_t kMaxHistory = 1024;

std::unexpected<records::ProjectError> io_failure(const platform::FileError& e) {
  return std::unexpected(records::ProjectError(records::ProjectError::Io{e}));
}

std::unexpected<records::ProjectError> history_failure() {
  return std::unexpected(records::ProjectError(records::ProjectError::History{}));
}

std::unexpected<records::ProjectError> refusal(std::string_view message) {
  return std::unexpected(records::invalid_error(std::string(message)));
}

// One of the three verified files: a regular file, not reached through a link, of exactly the
// expected bytes. The file is opened without blocking, so a FIFO in its place is refused at once.
std::expected<void, records::ProjectError> verify_file(const platform::UniqueFd& folder,
                                                       std::string_view name,
                                                       std::string_view expected) {
  auto file = platform::open_regular(std::string(name), &folder);
  if (!file) {
    const platform::FileError& e = file.error();
    // The wrong kind of file counts as a changed repository; ELOOP is the system's answer when an
    // open that follows no links meets one. Other faults, such as a missing file, stay I/O errors.
    if (e.fault == platform::FileErrorKind::not_regular ||
        (e.fault == platform::FileErrorKind::system && e.error == ELOOP)) {
      return refusal(kUnchanged);
    }
    return io_failure(e);
  }
  if (file->size != expected.size()) return refusal(kUnchanged);
  auto bytes = platform::read_bounded(file->fd, expected.size());
  if (!bytes) {
    // The file can grow between the size check above and this read, which is changed content too,
    // not an I/O failure.
    if (bytes.error().fault == platform::FileErrorKind::too_large) return refusal(kUnchanged);
    return io_failure(bytes.error());
  }
  if (*bytes != expected) return refusal(kUnchanged);
  return {};
}

// `text` as one word of a POSIX shell command: in single quotes, each quote inside written as
// '\''.
std::string shell_quoted(std::string_view text) {
  // For example, it's becomes 'it'\''s': the quote closes, an escaped quote follows, and a new
  // quoted part opens.
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// The decimal size of a batch header: an optional "+", then one or more digits, within 64 bits.
std::optional<std::uint64_t> parse_size(std::string_view text) {
  // Only one sign is dropped: "+5" gives 5, "+" alone is empty and fails below, and "++5" fails at
  // the digit check.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits are known to be good here, so this catches overflow: 18446744073709551615 passes
  // and 18446744073709551616 does not.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::expected<Repository, records::ProjectError> Repository::create(
    const std::string& folder, const CreateObserver& observer) {
  const auto tell = [&observer](CreateStep step) {
    // Calling an empty `std::function` throws, and the default observer is empty.
    if (observer) observer(step);
  };
  if (auto made = platform::make_folder(folder); !made) return io_failure(made.error());
  tell(CreateStep::folder_made);
  const auto canonical = platform::canonical_path(folder);
  if (!canonical) return io_failure(canonical.error());
  // The initial branch has to be "main" whatever the user's Git settings say, because `open`
  // compares "HEAD" with `kRepositoryHead`.
  const auto init = run_git(
      *canonical, {"init", "--quiet", "--bare", "--template=", "--initial-branch=main"}, "");
  if (!init) return std::unexpected(init.error());
  tell(CreateStep::initialised);
  // Git's init has written a "config" of its own, which would fail the byte comparison in `open`,
  // so it is replaced whole.
  if (auto w = platform::replace_file_synced(*canonical, "config", kRepositoryConfig); !w) {
    return io_failure(w.error());
  }
  tell(CreateStep::config_written);
  // The marker comes last, so its presence means that the earlier steps finished.
  if (auto w = platform::replace_file_synced(*canonical, kMarkerName, kRepositoryMarker); !w) {
    return io_failure(w.error());
  }
  tell(CreateStep::marker_written);
  return open(*canonical);
}

std::expected<Repository, records::ProjectError> Repository::open(const std::string& folder) {
  auto canonical = platform::canonical_path(folder);
  if (!canonical) return io_failure(canonical.error());
  // All three files are opened relative to this one descriptor, so they come from the same folder
  // even if the path is renamed meanwhile.
  const auto dir = platform::open_folder(*canonical);
  if (!dir) return io_failure(dir.error());
  const std::pair<std::string_view, std::string_view> files[] = {
      {"config", kRepositoryConfig}, {kMarkerName, kRepositoryMarker}, {"HEAD", kRepositoryHead}};
  for (const auto& [name, bytes] : files) {
    if (auto ok = verify_file(*dir, name, bytes); !ok) return std::unexpected(ok.error());
  }
  return Repository(std::move(*canonical));
}

std::expected<platform::UniqueFd, records::ProjectError> Repository::lock_publication() const {
  // The caller has to keep the returned descriptor in a variable for the whole guarded stretch of
  // work.
  auto fd = platform::lock_file(platform::join_path(path_, "publication.lock"), true);
  if (!fd) return io_failure(fd.error());
  return std::move(*fd);
}

std::expected<std::optional<ObjectId>, records::ProjectError> Repository::tip() const {
  // for-each-ref succeeds and prints nothing when no ref matches, which lets a missing branch be
  // told apart from a failed run.
  const auto out =
      run_git(path_, {"for-each-ref", "--format=%(objectname)", "refs/heads/main"}, "");
  if (!out) return std::unexpected(out.error());
  if (out->empty()) return std::optional<ObjectId>{};
  auto id = parse_object_id(*out);
  if (!id) return std::unexpected(id.error());
  return std::optional<ObjectId>(std::move(*id));
}

std::expected<void, records::ProjectError> Repository::push_to(
    const Repository& destination) const {
  // A local push starts receive-pack in the destination, and receive-pack runs the
  // destination's hooks: the options the runner gives Git do not reach it. Git hands this text
  // to the shell with the destination path quoted after it.
  const auto git = git_program();
  if (!git) return refusal(kPushRefused);
  // Git appends the quoted destination to this text, so the program path is quoted as well, in
  // case it holds spaces or quotes.
  const std::string receive_pack =
      "--receive-pack=" + shell_quoted(*git) +
      " -c core.hooksPath=/dev/null -c core.fsmonitor=false -c gc.auto=0 receive-pack";
  // The refspec has no leading "+", so Git does not force the update; divergent history is refused
  // by the sender as well as by the destination's configuration.
  const auto out = run_git(path_,
                           {"push", "--quiet", GitArg(receive_pack), "--",
                            GitArg(destination.path_), "refs/heads/main:refs/heads/main"},
                           "");
  if (!out) return refusal(kPushRefused);
  return {};
}

std::expected<std::string, records::ProjectError> Repository::read_batch(
    std::string_view request) const {
  return run_git(path_, {"cat-file", "--batch", "--buffer"}, request);
}

std::expected<ObjectId, records::ProjectError> Repository::fast_import(
    std::string_view stream) const {
  // With `--done`, a stream cut off before its "done" command is an error instead of a shorter
  // import.
  const auto out = run_git(path_, {"fast-import", "--quiet", "--done"}, stream);
  if (!out) return std::unexpected(out.error());
  // The id is read from the branch, not from fast-import, so a stream that leaves
  // "refs/heads/main" alone returns the tip it already had.
  auto now = tip();
  if (!now) return std::unexpected(now.error());
  if (!*now) return history_failure();
  return std::move(**now);
}

std::expected<std::vector<ObjectId>, records::ProjectError> Repository::first_parent_history(
    const ObjectId& tip) const {
  // Git applies the count before reversing, so this yields the newest 1025 commits, oldest first.
  const auto out =
      run_git(path_, {"rev-list", "--max-count=1025", "--first-parent", "--reverse", tip}, "");
  if (!out) return std::unexpected(out.error());
  std::vector<ObjectId> ids;
  std::string_view rest = *out;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view piece = rest.substr(0, end);
    // Without a final line feed the last piece takes all that remains, and `rest` becomes empty,
    // which ends the loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (piece.empty()) continue;
    auto id = parse_object_id(piece);
    if (!id) return std::unexpected(id.error());
    ids.push_back(std::move(*id));
  }
  // A chain of 1500 commits arrives as 1025 ids and is refused, while one of 1024 passes. Because
  // the order is reversed, the requested tip must be last.
  if (ids.empty() || ids.size() > kMaxHistory || ids.back() != tip) return refusal(kBadHistory);
  return ids;
}

std::expected<std::string, records::ProjectError> Repository::create_bundle() const {
  return run_git(path_, {"bundle", "create", "--version=2", "-", "refs/heads/main"}, "");
}

std::expected<ObjectId, records::ProjectError> Repository::import_bundle(
    std::string_view bundle) const {
  // Checked before the lock and the write, so a wrong header leaves the folder untouched.
  if (!bundle.starts_with(kBundleHeader)) return history_failure();
  // Two importers would otherwise unbundle each other's file.
  const auto lock = lock_publication();
  if (!lock) return std::unexpected(lock.error());
  if (auto w = platform::replace_file_synced(path_, kBundleName, bundle); !w) {
    return io_failure(w.error());
  }
  // The name is relative to the repository folder and must match `kBundleName`. Unbundling stores
  // the objects and prints the refs but moves no branch.
  const auto out = run_git(path_, {"bundle", "unbundle", "input.bundle"}, "");
  if (!out) return std::unexpected(out.error());
  auto id = parse_unbundle_line(*out);
  if (!id) return std::unexpected(id.error());
  // Git compares the branch with the last argument, the expected old value, as part of the update,
  // so a branch that appeared meanwhile is not overwritten.
  const auto updated = run_git(
      path_, {"update-ref", "refs/heads/main", *id, "0000000000000000000000000000000000000000"},
      "");
  if (!updated) return std::unexpected(updated.error());
  return std::move(*id);
}

std::expected<std::string_view, records::ProjectError> take_batch_object(std::string_view& rest,
                                                                         std::string_view type) {
  // For "<id> blob 5", a line feed, "hello" and a line feed, `after` has 6 bytes, the content is
  // the first 5 and `after[5]` is the closing line feed. `rest` is assigned only once every check
  // has passed.
  const std::size_t header_end = rest.find('\n');
  if (header_end == std::string_view::npos) return history_failure();
  const std::string_view header = rest.substr(0, header_end);
  if (!platform::is_valid_utf8(header)) return history_failure();
  const std::size_t first = header.find(' ');
  if (first == std::string_view::npos) return history_failure();
  const std::size_t second = header.find(' ', first + 1);
  // Git answers "<id> missing" for an unknown object; that has a single space and ends here.
  if (second == std::string_view::npos) return history_failure();
  if (header.substr(first + 1, second - first - 1) != type) return history_failure();
  const std::string_view size_text = header.substr(second + 1);
  // A third space would start a fourth field, also when nothing follows it.
  if (size_text.find(' ') != std::string_view::npos) return history_failure();
  const auto size = parse_size(size_text);
  if (!size) return history_failure();
  const std::string_view after = rest.substr(header_end + 1);
  // Equality fails too, since the closing line feed needs one more byte. This also keeps the index
  // below in range and the narrowing cast lossless.
  if (*size >= after.size()) return history_failure();
  const auto length = static_cast<std::size_t>(*size);
  if (after[length] != '\n') return history_failure();
  const std::string_view content = after.substr(0, length);
  rest = after.substr(length + 1);
  return content;
}

std::expected<ObjectId, records::ProjectError> parse_object_id(std::string_view bytes) {
  if (!platform::is_valid_utf8(bytes)) return history_failure();
  // Trimming removes the line feed Git prints after an id; white space between two ids stays and
  // makes the parse fail.
  auto id = ObjectId::parse(platform::trim_white_space(bytes));
  if (!id) return history_failure();
  return std::move(*id);
}

std::expected<ObjectId, records::ProjectError> parse_unbundle_line(std::string_view output) {
  // The tail is 17 bytes, so a normal line is 40 + 17 = 57. If Git lists another ref first, that
  // line stays in front of the id and `parse_object_id` rejects it.
  if (output.size() < kUnbundleTail.size() + 1 || !output.ends_with(kUnbundleTail)) {
    return history_failure();
  }
  return parse_object_id(output.substr(0, output.size() - kUnbundleTail.size()));
}

}  // namespace hv::exchange

// The collaboration state of the window: the client of the "collab-service" thread, its one
// outstanding request and the replies taken each logic pass.
//
// CollabUi::start fails with "a service thread" when the thread cannot start, which ends the
// program.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace hv::collaboration {

inline constexpr std::string_view kCollabThreadName = "collab-service";
inline constexpr std::string_view kServiceThreadFailure = "a service thread";

// Loads the project in the folder.
struct LoadProject {
  std::string folder;
  friend bool operator==(const LoadProject&, const LoadProject&) = default;
};
using CollabRequest = LoadProject;

class CollabUi {
 public:
  [[nodiscard]] static std::expected<CollabUi, std::string> start(
      std::string actor, std::optional<std::string> project);

  // Hands one request to the service.
  void send(CollabRequest request) { pending_ = std::move(request); }
  // Takes the service's replies. The service and its replies come with the collaboration
  // work; until then a request stays outstanding.
  void poll() {}
  // A request to the service is outstanding.
  [[nodiscard]] bool busy() const { return pending_.has_value(); }
  [[nodiscard]] const std::optional<CollabRequest>& pending() const { return pending_; }
  [[nodiscard]] const std::string& actor() const { return actor_; }
  [[nodiscard]] const std::optional<std::string>& project() const { return project_; }

 private:
  CollabUi(std::string actor, std::optional<std::string> project)
      : actor_(std::move(actor)), project_(std::move(project)) {}

  std::string actor_;
  std::optional<std::string> project_;
  std::optional<CollabRequest> pending_;
};

}  // namespace hv::collaboration

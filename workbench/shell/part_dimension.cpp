/*
 * Forwards a typed dimension text to the sketch module's edit through a small host adapter, so
 * that the edited part and the note of the edit both belong to the given session.
 */
#include "workbench/shell/part_dimension.hpp"

namespace hv::shell {
namespace {

class SessionEditHost final : public sketch::PartEditHost {
 public:
  explicit SessionEditHost(session::Session& session) : session_(session) {}
  sketch::PartDocument& document() override { return session_.part; }
  void note_part_edited(const std::optional<sketch::AcceptedEdit>& record) override {
    session_.note_part_edited(record);
  }

 private:
  session::Session& session_;
};

}  // namespace

sketch::PartEditResult set_part_dimension_text(session::Session& session,
                                               sketch::PartDimension dimension,
                                               std::string_view text) {
  // The host only borrows the session and lives for this call.
  SessionEditHost host(session);
  return sketch::set_part_dimension_text(host, dimension, text);
}

}  // namespace hv::shell

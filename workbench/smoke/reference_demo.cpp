#include "workbench/smoke/reference_demo.hpp"

namespace hv::smoke {

ReferenceDemo start_reference_demo(std::uint64_t now_ms) {
  ReferenceDemo demo;
  demo.not_before_ms = now_ms;
  demo.deadline_ms = now_ms + 20000;
  return demo;
}

std::optional<std::string_view> demo_blocker(bool unsaved_changes, bool file_operation_in_flight,
                                             bool file_dialog_open) {
  if (unsaved_changes) {
    return "the part has unsaved changes; save it, or close it and Discard, then run the demo again";
  }
  if (file_operation_in_flight) return "a file operation is in progress";
  if (file_dialog_open) return "a file dialog is open";
  return std::nullopt;
}

}  // namespace hv::smoke

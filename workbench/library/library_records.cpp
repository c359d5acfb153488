/*
 * Turns the library's requests, replies and pin checks into one-line debug text that names each
 * type and field. Each variant type is visited with one lambda per alternative and no catch-all,
 * so a new alternative does not compile until it has a form here. Nested values go through their
 * own debug_text and strings through quoted_text, so a reply's text is built from the same pieces
 * as its parts.
 */
#include "workbench/library/library_records.hpp"

#include <fmt/format.h>

#include "platform/overloaded.hpp"
#include "platform/quoted.hpp"

namespace hv::library {
namespace {

// Joins the items as "[a, b]", with `each` giving one item's text; an empty vector gives "[]".
template <typename T, typename Each>
std::string list_text(const std::vector<T>& items, Each each) {
  std::string text = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += ", ";
    text += each(items[i]);
  }
  return text + "]";
}

}  // namespace

std::string debug_text(const LibraryRequest& request) {
  using R = LibraryRequest;
  // The cast hands std::visit the std::variant base that LibraryRequest derives from.
  return std::visit(
      platform::Overloaded{
          [](const R::Refresh&) { return std::string("Refresh"); },
          [](const R::Pull& p) {
            // In fmt's format strings "{{" and "}}" print one brace each, while "{}" takes the
            // next argument.
            return fmt::format("Pull {{ key: {}, license: {}, sha256: {} }}", debug_text(p.key),
                               platform::quoted_text(p.license), platform::quoted_text(p.sha256));
          },
          [](const R::ScanPins&) { return std::string("ScanPins"); },
      },
      static_cast<const R::variant&>(request));
}

std::string debug_text(const PinCheck& check) {
  using C = PinCheck;
  return std::visit(
      platform::Overloaded{
          [](const C::Verified& v) {
            return fmt::format("Verified {{ model: {}, record: {} }}",
                               platform::quoted_text(v.model), debug_text(v.record));
          },
          [](const C::Failed& f) {
            return fmt::format("Failed({})", platform::quoted_text(f.message));
          },
      },
      static_cast<const C::variant&>(check));
}

std::string debug_text(const PinStatus& status) {
  return fmt::format("PinStatus {{ key: {}, state: {} }}", debug_text(status.key),
                     debug_text(status.state));
}

std::string debug_text(const LibraryReply& reply) {
  using R = LibraryReply;
  return std::visit(
      platform::Overloaded{
          [](const R::Catalog& c) {
            return fmt::format("Catalog({})", list_text(c.records, [](const PartRecord& r) {
                                 return debug_text(r);
                               }));
          },
          [](const R::Pulled& p) { return fmt::format("Pulled({})", platform::quoted_text(p.path)); },
          [](const R::Pins& p) {
            return fmt::format(
                "Pins {{ pins: {}, incomplete: {} }}",
                list_text(p.pins, [](const PinStatus& s) { return debug_text(s); }),
                list_text(p.incomplete, [](const std::string& s) { return platform::quoted_text(s); }));
          },
      },
      static_cast<const R::variant&>(reply));
}

}  // namespace hv::library

#include "project/exchange/offers.hpp"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "project/exchange/testing/git_testing.hpp"
#include "project/records/journal.hpp"
#include "project/records/testing/record_rows.hpp"
#include "project/workflow/testing/history_testing.hpp"

namespace hv::exchange {
namespace {

namespace fs = std::filesystem;
using internal::slurp;
using internal::spit;

const std::string kUnpaired =
    "provide a paired destination label and the expected Git tip or empty";
const std::string kUnknown = "unknown, revoked, modified or already merged assignment";
const std::string kLabel = "archive-2:projects/plate.git";

template <class T>
std::string message(const std::expected<T, records::ProjectError>& result) {
  return result ? "ok" : result.error().message();
}

std::string reference(const std::string& args) {
  auto out = records::internal::command_output(
      "/usr/bin/python3 " HV_TEST_DATA "/publish_reference.py " + args);
  EXPECT_TRUE(out.has_value()) << "publish_reference.py " << args;
  std::string text = out.value_or("");
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// What a refresh handed out: the packet, or "unchanged".
std::string outcome(const std::expected<PacketRefresh, records::ProjectError>& refresh) {
  if (!refresh) return refresh.error().message();
  if (std::holds_alternative<PacketUnchanged>(*refresh)) return "unchanged";
  return "packet of " + std::get<workflow::ReservationPacket>(*refresh).base;
}

class Offers : public internal::ExchangeFolderTest {
 protected:
  workflow::ProjectStore project() {
    workflow::ProjectStore store((root_ / "project").string());
    const auto created = store.create("owner", workflow::internal::small_model());
    EXPECT_TRUE(created.has_value()) << created.error().message();
    return store;
  }
  std::string head(workflow::ProjectStore& store) {
    return store.load_locked().value().history.head.id;
  }
};

TEST_F(Offers, PublishedTipIsEmptyThenTheCommit) {
  const Repository repo = make("exchange.git");
  EXPECT_EQ(published_tip(repo.path()).value(), "empty");
  const records::State state = workflow::internal::created();
  const auto revisions = state.history.snapshots();
  const auto replica = build_replica(*revisions);
  ASSERT_TRUE(replica.has_value());
  ASSERT_TRUE(replica->repository().push_to(repo).has_value());
  const auto tip = published_tip(repo.path());
  ASSERT_TRUE(tip.has_value()) << tip.error().message();
  EXPECT_EQ(*tip, replica->tip().text());
  EXPECT_EQ(tip->size(), 40u);
  EXPECT_EQ(message(published_tip((root_ / "nothing").string())), "project I/O: entity not found");
}

TEST_F(Offers, DestinationChecks) {
  const std::string upper(40, 'A');
  struct Row {
    const char* name;
    std::string label;
    std::string tip;
    bool accepted;
  };
  const std::vector<Row> rows = {
      {"label with every mark, empty tip", kLabel, "empty", true},
      {"upper-case digits", kLabel, "0123456789ABCDEF0123456789ABCDEF01234567", true},
      {"lower-case digits", "a@b_c", std::string(40, 'f'), true},
      {"label of 1024 bytes", std::string(1024, 'x'), "empty", true},
      {"EMPTY", kLabel, "EMPTY", false},
      {"Empty", kLabel, "Empty", false},
      {"39 digits", kLabel, upper.substr(1), false},
      {"41 digits", kLabel, upper + "A", false},
      {"a digit that is no hexadecimal one", kLabel, upper.substr(1) + "g", false},
      {"label with a blank", "archive 2:plate.git", "empty", false},
      {"label with a backslash", "archive\\plate.git", "empty", false},
      {"label with e acute", "archiv\u00e9", "empty", false},
      {"label of 1025 bytes", std::string(1025, 'x'), "empty", false},
      {"empty label", "", "empty", false},
      {"empty tip", kLabel, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(message(check_destination(row.label, row.tip)), row.accepted ? "ok" : kUnpaired);
  }
}

TEST_F(Offers, OfferDigestsAndRunsNoGit) {
  workflow::ProjectStore store = project();
  remember("HALVERMOSS_GIT");
  ::setenv("HALVERMOSS_GIT", (root_ / "missing-git").c_str(), 1);
  const std::string first_head = head(store);
  const auto offer = make_offer(store, kLabel, "empty");
  ASSERT_TRUE(offer.has_value()) << offer.error().message();
  EXPECT_EQ(offer->label, kLabel);
  EXPECT_EQ(offer->tip, "empty");
  EXPECT_EQ(offer->plan.head, first_head);
  EXPECT_EQ(offer->plan.repository, kLabel);
  EXPECT_EQ(offer->plan.tip, std::nullopt);
  EXPECT_EQ(offer->plan.revisions, 1u);
  EXPECT_EQ(offer->plan.labels, (std::set<std::string>{"owner"}));
  EXPECT_EQ(offer->plan.digest, reference(fmt::format("publication {} {}", kLabel, first_head)));
  EXPECT_EQ(offer->digest, reference(fmt::format("offer {} empty {}", kLabel, first_head)));
  EXPECT_EQ(make_offer(store, kLabel, "empty").value(), *offer);
  EXPECT_NE(make_offer(store, kLabel, std::string(40, 'a'))->digest, offer->digest);

  // A new local revision moves the digest.
  const records::State state = store.load_locked().value();
  records::Revision next = workflow::internal::child_revision(
      state.history, workflow::internal::with_pin(state.history, 5980));
  const std::string next_id = next.id;
  ASSERT_EQ(store.integrate({state.history.head, std::move(next)}, first_head).value(), next_id);
  const auto later = make_offer(store, kLabel, "empty");
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->digest, reference(fmt::format("offer {} empty {}", kLabel, next_id)));
  EXPECT_NE(later->digest, offer->digest);
  EXPECT_EQ(later->plan.revisions, 2u);
  EXPECT_EQ(later->plan.labels, (std::set<std::string>{"owner", "rita"}));

  EXPECT_EQ(message(make_offer(store, "plate git", "empty")), kUnpaired);
  workflow::ProjectStore none((root_ / "none").string());
  EXPECT_EQ(message(make_offer(none, kLabel, "empty")),
            "project I/O: \"" + none.folder() +
                "\": entity not found. No folder has this name: choose the project's folder, or "
                "Create a project there.");
}

TEST_F(Offers, TransferFingerprintIsTheDigestOfThreeTexts) {
  const std::string tip(40, 'e');
  EXPECT_EQ(transfer_fingerprint(kLabel, tip, "x@y"),
            reference(fmt::format("transfer {} {} x@y", kLabel, tip)));
  EXPECT_NE(transfer_fingerprint("a", "b", "c"), transfer_fingerprint("b", "a", "c"));
  EXPECT_EQ(transfer_fingerprint("a", "b", "c").size(), 64u);
}

TEST_F(Offers, ReservationPacketIsHandedOutOnlyWhenItChanged) {
  workflow::ProjectStore store = project();
  const auto reserved = store.reserve("rita", std::vector<std::string>{"p"});
  ASSERT_TRUE(reserved.has_value()) << reserved.error().message();
  const fs::path file = root_ / "project" / "project.json";
  ReservationPacketCache cache{reserved->id, store, {}, {}, {}};

  const auto first = refresh_reservation_packet(cache);
  ASSERT_TRUE(first.has_value()) << first.error().message();
  ASSERT_TRUE(std::holds_alternative<workflow::ReservationPacket>(*first));
  EXPECT_EQ(std::get<workflow::ReservationPacket>(*first), *reserved);
  EXPECT_EQ(cache.fingerprint, slurp(file).substr(0, 80));
  EXPECT_EQ(cache.head, reserved->base);
  EXPECT_EQ(cache.parts, (std::set<std::string>{"p"}));
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), "unchanged");

  // Only the first 80 bytes are read: the rest of the file does not even have to be JSON.
  const std::string saved = slurp(file);
  spit(file, saved.substr(0, 80) + "garbage");
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), "unchanged");
  spit(file, saved);

  // A save that changes nothing for the reservation: loaded, nothing handed out.
  const auto carol = store.assign("carol", std::vector<std::string>{"b"}, false);
  ASSERT_TRUE(carol.has_value()) << carol.error().message();
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), "unchanged");
  EXPECT_EQ(cache.fingerprint, slurp(file).substr(0, 80));

  // Another task's approval moves the head.
  records::Packet back = *carol;
  std::get<records::Shape::Block>(back.parts[0].shape).width_um = 12000;
  const workflow::ReviewRequest request = workflow::ReviewRequest::Single{back};
  const auto review = store.review("owner", request);
  ASSERT_TRUE(review.has_value()) << review.error().message();
  const auto approved = store.approve("owner", request, review->approval);
  ASSERT_TRUE(approved.has_value()) << approved.error().message();
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), "packet of " + *approved);
  EXPECT_EQ(cache.head, *approved);
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), "unchanged");

  // The reservation gone: refused, the cache as it was.
  ASSERT_TRUE(store.release(reserved->id).has_value());
  const ReservationPacketCache kept = cache;
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), kUnknown);
  EXPECT_EQ(cache.fingerprint, kept.fingerprint);
  EXPECT_EQ(cache.head, kept.head);
  EXPECT_EQ(cache.parts, kept.parts);

  spit(file, slurp(file).substr(0, 79));
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)),
            "project I/O: \"" + file.string() +
                "\": failed to fill whole buffer. The file ends early: put back a whole copy of it.");
  EXPECT_EQ(cache.fingerprint, kept.fingerprint);
}

TEST_F(Offers, AFileWithoutTheChecksumKeyIsLoadedEveryTime) {
  workflow::ProjectStore store = project();
  const auto reserved = store.reserve("rita", std::vector<std::string>{"q"});
  ASSERT_TRUE(reserved.has_value());
  ReservationPacketCache cache{reserved->id, store, {}, {}, {}};
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), "packet of " + reserved->base);
  // The same state with its members in another order still loads but gives no fingerprint.
  const fs::path file = root_ / "project" / "project.json";
  const std::string saved = slurp(file);
  const std::size_t state_at = saved.find(",\"state\":");
  ASSERT_NE(state_at, std::string::npos);
  const std::string checksum = saved.substr(1, state_at - 1);
  const std::string state = saved.substr(state_at + 1, saved.size() - state_at - 2);
  spit(file, "{" + state + "," + checksum + "}");
  ASSERT_TRUE(store.load_locked().has_value()) << store.load_locked().error().message();
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)), "unchanged");
  EXPECT_EQ(cache.fingerprint, std::nullopt);
  // Loaded again, not served from a fingerprint: a broken file now refuses.
  spit(file, "{" + state + ",\"checksum\":\"" + std::string(64, '0') + "\"}");
  EXPECT_EQ(outcome(refresh_reservation_packet(cache)),
            "project history or checksum failed validation");
}

}  // namespace
}  // namespace hv::exchange

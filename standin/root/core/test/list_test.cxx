// Lists and directories: order, first-of-name lookup, iteration while the list changes,
// attach/detach in any order, and deletion of what a directory owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TDirectory.h"
#include "THashList.h"
#include "TList.h"
#include "TNamed.h"
#include "TObjString.h"
#include "TROOT.h"

namespace {

// Counts deletions and detaches itself from its directory when deleted, as histograms do;
// may delete a partner in its destructor (an object owning another attached one).
class Member : public TNamed {
 public:
  Member(const char* name, int* deleted = nullptr, TDirectory* dir = nullptr) : TNamed(name, ""), fDeleted(deleted), fDir(dir) {
    if (fDir) fDir->Append(this);
  }
  ~Member() override {
    if (fDeleted) ++*fDeleted;
    if (fDir) fDir->Remove(this);
    delete fPartner;
  }
  int* fDeleted;
  TDirectory* fDir;
  Member* fPartner = nullptr;
};

std::string Names(const TList& list) {
  std::string names;
  for (TObject* obj : list) names += std::string(names.empty() ? "" : " ") + obj->GetName();
  return names;
}

// Every test below runs on both lists: the hashed one must behave exactly as the plain one.
enum class Kind { kPlain, kHashed };

class ListTest : public ::testing::TestWithParam<Kind> {
 protected:
  std::unique_ptr<TList> Make() const {
    return GetParam() == Kind::kHashed ? std::unique_ptr<TList>(new THashList) : std::make_unique<TList>();
  }
  // Members named by `names` (space-separated), kept alive by the fixture.
  std::vector<Member*> Fill(TList& list, const std::string& names) {
    std::vector<Member*> added;
    size_t pos = 0;
    while (pos < names.size()) {
      size_t end = names.find(' ', pos);
      if (end == std::string::npos) end = names.size();
      fPool.push_back(std::make_unique<Member>(names.substr(pos, end - pos).c_str()));
      list.Add(fPool.back().get(), ("opt" + std::to_string(fPool.size())).c_str());
      added.push_back(fPool.back().get());
      pos = end + 1;
    }
    return added;
  }
  std::vector<std::unique_ptr<Member>> fPool;
};

TEST_P(ListTest, FirstOfNameInListOrderAfterInsertionsAndRemovals) {
  auto list = Make();
  auto m = Fill(*list, "h x h y");
  EXPECT_EQ(list->FindObject("h"), m[0]);
  list->Remove(m[0]);
  EXPECT_EQ(list->FindObject("h"), m[2]);
  Member front("h"), middle("h"), back("h");
  list->AddLast(&back);
  list->AddAt(&middle, 1);  // x middle h y back
  EXPECT_EQ(Names(*list), "x h h y h");
  EXPECT_EQ(list->FindObject("h"), &middle);
  list->AddFirst(&front);
  EXPECT_EQ(list->FindObject("h"), &front);
  list->Remove(&front);
  list->Remove(&middle);
  EXPECT_EQ(list->FindObject("h"), m[2]);
  list->Remove(m[2]);
  EXPECT_EQ(list->FindObject("h"), &back);
  list->Remove(&back);
  EXPECT_EQ(list->FindObject("h"), nullptr);
  EXPECT_EQ(list->FindObject("y"), m[3]);
  EXPECT_EQ(Names(*list), "x y");
  EXPECT_EQ(list->FindObject(static_cast<const char*>(nullptr)), nullptr);
}

TEST_P(ListTest, PositionsOptionsAndNeighbours) {
  auto list = Make();
  auto m = Fill(*list, "a b c d e f g");
  // Forward, backward and jumping: the remembered position must never give a stale answer.
  for (int i : {0, 1, 2, 6, 5, 3, 3, 0, 6, 4}) {
    EXPECT_EQ(list->At(i), m[size_t(i)]) << i;
    EXPECT_EQ(std::string(list->GetOptionAt(i)), "opt" + std::to_string(i + 1)) << i;
  }
  EXPECT_EQ(list->At(7), nullptr);
  EXPECT_EQ(list->At(-1), nullptr);
  EXPECT_STREQ(list->GetOptionAt(7), "");
  EXPECT_EQ(list->RemoveAt(3), m[3]);  // a b c e f g
  EXPECT_EQ(list->At(3), m[4]);
  Member z("z");
  list->AddAt(&z, 3);  // a b c z e f g
  EXPECT_EQ(list->At(3), &z);
  EXPECT_EQ(list->At(4), m[4]);
  EXPECT_EQ(list->IndexOf(&z), 3);
  EXPECT_EQ(list->IndexOf(m[3]), -1);
  EXPECT_EQ(list->After(&z), m[4]);
  EXPECT_EQ(list->Before(&z), m[2]);
  EXPECT_EQ(list->After(m[6]), nullptr);
  EXPECT_EQ(list->Before(m[0]), nullptr);
  EXPECT_EQ(list->After(m[3]), nullptr);
  EXPECT_EQ(list->First(), m[0]);
  EXPECT_EQ(list->Last(), m[6]);
  EXPECT_EQ(list->GetSize(), 7);
  // The last position reached, then the end changes under it.
  Member y("y"), x("x");
  EXPECT_EQ(list->At(6), m[6]);
  list->Add(&y);
  EXPECT_EQ(list->At(7), &y);
  EXPECT_EQ(list->RemoveAt(7), &y);
  list->Add(&x);
  EXPECT_EQ(list->At(7), &x);
  EXPECT_EQ(list->At(6), m[6]);
}

TEST_P(ListTest, SameObjectTwiceIsRemovedFirstOccurrenceFirst) {
  auto list = Make();
  auto m = Fill(*list, "a b");
  list->Add(m[0], "again");  // a b a
  EXPECT_EQ(list->GetSize(), 3);
  EXPECT_EQ(list->Remove(m[0]), m[0]);
  EXPECT_EQ(Names(*list), "b a");
  EXPECT_STREQ(list->GetOptionAt(1), "again");
  EXPECT_TRUE(list->Holds(m[0]));
  EXPECT_EQ(list->Remove(m[0]), m[0]);
  EXPECT_FALSE(list->Holds(m[0]));
  EXPECT_EQ(list->Remove(m[0]), nullptr);
  EXPECT_EQ(list->Remove(nullptr), nullptr);
}

// What the loop body does when it is given the object at `index` (a b c d e).
struct IterCase {
  const char* label;
  Bool_t dir;
  int (*action)(int index);  // index to remove (-1: none; 5: append "f"; 6: clear the list)
  const char* visited;
  const char* remaining;
};

const IterCase kIterCases[] = {
    {"remove current", kIterForward, [](int i) { return i; }, "a b c d e", ""},
    {"remove current backward", kIterBackward, [](int i) { return i; }, "e d c b a", ""},
    {"remove next", kIterForward, [](int i) { return i + 1 < 5 ? i + 1 : -1; }, "a c e", "a c e"},
    {"remove next backward", kIterBackward, [](int i) { return i - 1; }, "e c a", "a c e"},
    {"remove previous", kIterForward, [](int i) { return i - 1; }, "a b c d e", "e"},
    {"remove first while at c", kIterForward, [](int i) { return i == 2 ? 0 : -1; }, "a b c d e", "b c d e"},
    {"append while at a", kIterForward, [](int i) { return i == 0 ? 5 : -1; }, "a b c d e f", "a b c d e f"},
    {"append at the last", kIterForward, [](int i) { return i == 4 ? 5 : -1; }, "a b c d e f", "a b c d e f"},
    {"clear while at c", kIterForward, [](int i) { return i == 2 ? 6 : -1; }, "a b c", ""},
};

TEST_P(ListTest, IteratorSurvivesChangesMadeByTheLoopBody) {
  for (const IterCase& c : kIterCases) {
    auto list = Make();
    auto m = Fill(*list, "a b c d e");
    Member f("f");
    std::string visited;
    TIter next(list.get(), c.dir);
    while (TObject* obj = next()) {
      visited += std::string(visited.empty() ? "" : " ") + obj->GetName();
      if (obj == &f) continue;
      const int index = int(std::find(m.begin(), m.end(), obj) - m.begin());
      const int target = c.action(index);
      const std::string option = next.GetOption();
      if (target == 6) {
        list->Clear();
      } else if (target == 5) {
        list->Add(&f);
      } else if (target >= 0) {
        list->Remove(m[size_t(target)]);
      }
      EXPECT_EQ(std::string(next.GetOption()), target == index || target == 6 ? "" : option) << c.label;
    }
    EXPECT_EQ(next(), nullptr) << c.label;  // stays at the end
    EXPECT_EQ(visited, c.visited) << c.label;
    EXPECT_EQ(Names(*list), c.remaining) << c.label;
  }
}

TEST_P(ListTest, IteratorResetCopyAndListDeletedUnderIt) {
  auto list = Make();
  Fill(*list, "a b c");
  TIter next(list.get());
  EXPECT_STREQ(next()->GetName(), "a");
  TIter copy(next);
  EXPECT_STREQ(copy()->GetName(), "b");
  EXPECT_STREQ(next()->GetName(), "b");
  next.Reset();
  EXPECT_STREQ(next()->GetName(), "a");
  list.reset();
  EXPECT_EQ(next(), nullptr);
  EXPECT_EQ(copy(), nullptr);
  EXPECT_STREQ(next.GetOption(), "");
}

TEST_P(ListTest, CopiesCloneAndOwnership) {
  int deleted = 0;
  auto list = Make();
  list->SetName("things");
  list->SetOwner();
  list->Add(new Member("a", &deleted), "x");
  list->Add(new Member("b", &deleted));
  {
    TList copy(*list);  // shallow, not owning
    EXPECT_EQ(Names(copy), "a b");
    EXPECT_STREQ(copy.GetOptionAt(0), "x");
    EXPECT_FALSE(copy.IsOwner());
  }
  EXPECT_EQ(deleted, 0);
  list->Delete();
  EXPECT_EQ(deleted, 2);
  EXPECT_TRUE(list->IsEmpty());
  EXPECT_EQ(list->FindObject("a"), nullptr);
}

// Positions remembered by At() belong to one list's current contents and to one thread: walking
// several lists in turn (more than are remembered) or from several threads gives exact answers.
TEST_P(ListTest, PositionsAcrossListsAndThreads) {
  std::vector<std::unique_ptr<TList>> lists;
  std::vector<std::vector<Member*>> members;
  for (int l = 0; l < 6; ++l) {
    lists.push_back(Make());
    std::string names;
    for (int i = 0; i < 300; ++i) names += (i ? " n" : "n") + std::to_string(i);
    members.push_back(Fill(*lists.back(), names));
  }
  for (int i = 0; i < 300; ++i)
    for (int l = 0; l < 6; ++l) ASSERT_EQ(lists[size_t(l)]->At(i), members[size_t(l)][size_t(i)]);
  TList& shared = *lists[0];
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t)
    readers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 300; ++i) {
          const int idx = (t % 2) ? 299 - i : (i * (t + 1)) % 300;
          wrong[size_t(t)] += shared.At(idx) != members[0][size_t(idx)];
        }
        TIter next(&shared);
        int i = 0;
        while (TObject* obj = next()) wrong[size_t(t)] += obj != members[0][size_t(i++)];
      }
    });
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListTest, ::testing::Values(Kind::kPlain, Kind::kHashed),
                         [](const auto& info) { return info.param == Kind::kHashed ? "THashList" : "TList"; });

TEST(THashList, EqualObjectsRenamingAndClone) {
  THashList list;
  TObjString one("text"), two("text"), other("other");
  list.Add(&one);
  list.Add(&other);
  EXPECT_EQ(list.FindObject(&two), &one);  // equal strings
  EXPECT_EQ(list.FindObject(&other), &other);
  EXPECT_EQ(list.FindObject("text"), &one);
  // A rename inside the list is seen after Rehash.
  TNamed named("old", "");
  list.Add(&named);
  named.SetName("new");
  EXPECT_EQ(list.FindObject("old"), nullptr);
  list.Rehash();
  EXPECT_EQ(list.FindObject("new"), &named);
  EXPECT_EQ(list.FindObject(&named), &named);
  std::unique_ptr<TObject> clone(list.Clone("copy"));
  auto* copy = dynamic_cast<THashList*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetName(), "copy");
  EXPECT_EQ(Names(*copy), "text other new");
  ASSERT_NE(copy->FindObject("other"), nullptr);
  EXPECT_NE(copy->FindObject("other"), &other);
  THashList assigned;
  assigned = list;
  EXPECT_EQ(assigned.FindObject("new"), &named);
  EXPECT_TRUE(assigned.Holds(&other));
}

// Detaching many attached objects in each order leaves the rest findable and in order.
TEST(TDirectory, AttachAndDetachInAnyOrder) {
  enum Order { kFifo, kLifo, kRandom };
  for (Order order : {kFifo, kLifo, kRandom}) {
    TDirectory dir("d", "");
    const int n = 2000;
    std::vector<std::unique_ptr<Member>> members;
    for (int i = 0; i < n; ++i) members.push_back(std::make_unique<Member>(("m" + std::to_string(i % 500)).c_str(), nullptr, &dir));
    std::vector<int> detach(n / 2);
    for (int i = 0; i < n / 2; ++i) detach[size_t(i)] = order == kLifo ? n - 1 - i : 2 * i;
    if (order == kRandom) std::shuffle(detach.begin(), detach.end(), std::mt19937(7));
    for (int i : detach) {
      EXPECT_EQ(dir.Remove(members[size_t(i)].get()), members[size_t(i)].get());
      members[size_t(i)]->fDir = nullptr;
    }
    ASSERT_EQ(dir.GetList()->GetSize(), n / 2) << order;
    std::vector<bool> gone(n, false);
    for (int i : detach) gone[size_t(i)] = true;
    // Remaining objects: still in creation order, and each name finds its earliest survivor.
    int expect = 0;
    for (TObject* obj : *dir.GetList()) {
      while (gone[size_t(expect)]) ++expect;
      EXPECT_EQ(obj, members[size_t(expect++)].get()) << order;
    }
    for (int k = 0; k < 500; ++k) {
      int first = k;
      while (first < n && gone[size_t(first)]) first += 500;
      TObject* want = first < n ? members[size_t(first)].get() : nullptr;
      EXPECT_EQ(dir.FindObject(("m" + std::to_string(k)).c_str()), want) << order << " " << k;
    }
  }
}

TEST(TDirectory, DeletesWhatIsAttachedWhateverTheDestructorsDo) {
  int deleted = 0;
  auto* dir = new TDirectory("d", "");
  auto* early = new Member("early", &deleted, dir);
  // Attached before its owner, so still attached when the owner (deleted first, being later)
  // deletes it: it must detach itself without disturbing the directory's loop.
  auto* partner = new Member("partner", &deleted, dir);
  auto* owner = new Member("owner", &deleted, dir);
  owner->fPartner = partner;
  new Member("plain", &deleted, dir);
  TDirectory* sub = dir->mkdir("sub");
  new Member("inner", &deleted, sub);
  dir->Append(early);  // a second attach is ignored
  EXPECT_EQ(dir->GetList()->GetSize(), 5);
  delete early;  // detaches itself
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(dir->FindObject("early"), nullptr);
  EXPECT_EQ(Names(*dir->GetList()), "partner owner plain sub");
  delete dir;
  EXPECT_EQ(deleted, 5);
}

}  // namespace
